# Read by ctest after the discovered tests. Under the address sanitizer the
# leak checker's exit-time scan crashes ("Tracer caught signal 11") on the
# dynamic TLS that Mesa's software driver leaves in these processes; their
# memory errors are still checked, their leaks are not.
foreach(test GL2Renderer.PicksTheNearerNodeAndThroughTheSelection
             OptimizerScreenshot.TheSampleSceneReducedToTenPercentIsShown
             View3D.AViewDestroyedWithItsParentFreesItsContext)
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "TZ=UTC;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
endforeach()

# SANE's test backend ends a frame's reader thread at sane_cancel by
# cancelling it, now and then inside the sanitizer's allocator with its lock
# held; the exit-time leak scan then waits for that lock for ever (the test
# hung until its time-out in one run of three). The scanner test that skips
# frames keeps its memory errors checked, not its leaks.
set_tests_properties(Scanner.SkippedImagesEndTheSessionWithoutATransfer
                     PROPERTIES ENVIRONMENT "TZ=UTC;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
