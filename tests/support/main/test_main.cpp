// main() of the test programs without a window: the test thread is declared the main thread
// first, as the programs do, then the tests run.
#include <gtest/gtest.h>

#include "core/main_thread.h"
#include "tests/support/main/own_runtime_folder.h"

int main(int argc, char** argv) {
  const travon::test::OwnRuntimeFolder runtime;
  travon::SetMainThread();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
