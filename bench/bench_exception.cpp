// The per-thread exception registration on the paths every guarded block
// takes: the closing release with nothing registered, a register-and-release
// cycle, and creation by class record.
#include <benchmark/benchmark.h>

#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xobject.h"

namespace {

class CBenchObject : public CXObject {
  XDECLARE_CREATABLE_CLASS(CBenchObject)
};
XIMPLEMENT_CREATABLE_CLASS(CBenchObject, CXObject, 1)

void BM_ReleaseWithNothingRegistered(benchmark::State& state) {
  for (auto _ : state) XDeleteThreadException();
}
BENCHMARK(BM_ReleaseWithNothingRegistered)->Threads(1)->Threads(4);

void BM_RegisterAndRelease(benchmark::State& state) {
  for (auto _ : state) {
    XSetThreadException(new CXUserException);
    XDeleteThreadException();
  }
}
BENCHMARK(BM_RegisterAndRelease)->Threads(1)->Threads(4);

void BM_DestroyUnregistered(benchmark::State& state) {
  for (auto _ : state) {
    CXUserException e;
    benchmark::DoNotOptimize(&e);
  }
}
BENCHMARK(BM_DestroyUnregistered)->Threads(1)->Threads(4);

// The plain reference: a heap object made and deleted, and the language's
// own throw and catch of a pointer.
void BM_ReferenceNewDelete(benchmark::State& state) {
  for (auto _ : state) {
    auto* e = new CXUserException;
    benchmark::DoNotOptimize(e);
    delete e;
  }
}
BENCHMARK(BM_ReferenceNewDelete)->Threads(1)->Threads(4);

void BM_ReferenceThrowAndCatch(benchmark::State& state) {
  CXUserException shared;
  for (auto _ : state) {
    try {
      throw &shared;
    } catch (CXUserException* e) {
      benchmark::DoNotOptimize(e);
    }
  }
}
BENCHMARK(BM_ReferenceThrowAndCatch)->Threads(1)->Threads(4);

// Throwing through the system's helper: created, registered, thrown,
// caught and released.
void BM_ThrowAndRelease(benchmark::State& state) {
  for (auto _ : state) {
    try {
      XThrowException<CXUserException>();
    } catch (CXUserException* e) {
      benchmark::DoNotOptimize(e);
    }
    XDeleteThreadException();
  }
}
BENCHMARK(BM_ThrowAndRelease)->Threads(1)->Threads(4);

void BM_CreateByRecord(benchmark::State& state) {
  const CXRuntimeClass* cls = CXRuntimeClass::FromName("CBenchObject");
  for (auto _ : state) delete cls->CreateObject();
}
BENCHMARK(BM_CreateByRecord)->Threads(1)->Threads(4);

void BM_FindClassByName(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(CXRuntimeClass::FromName("CXFileException"));
}
BENCHMARK(BM_FindClassByName);

}  // namespace
