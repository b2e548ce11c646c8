// The program's tests on the sample scene's file: the sample at its least
// detail written where a user would have it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "samples/sample_save.h"
#include "samples/sample_scene.h"

namespace apptest {

inline ::testing::AssertionResult WriteSampleFile(const std::string& path) {
  C3DScene* sample = sample::CreateSampleScene(sample::kMinDetail);
  std::string error;
  const bool saved = sample::SaveSampleScene(*sample, path, error);
  DeleteMe(sample);
  return saved ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << error;
}

}  // namespace apptest
