// Fails the test program when the import worker reported a fault of its own (a sanitizer report
// on its standard error, which then sits in the test's output) and names the tests that caused
// it, whatever those tests expected of the import: a test that wants a broken file refused would
// otherwise pass on a memory error in the reader.
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "io/model_reader_process.h"

namespace kivo::test {
namespace {

std::string faultyTests;

class WorkerFaultListener : public ::testing::EmptyTestEventListener {
    uint64_t before = 0;

    void OnTestStart(const ::testing::TestInfo&) override { before = modelReaderFaultCount(); }
    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (modelReaderFaultCount() == before) return;
        const std::string name = std::string(info.test_suite_name()) + "." + info.name();
        std::fprintf(stderr, "%s: the import worker reported a fault\n", name.c_str());
        faultyTests += (faultyTests.empty() ? "" : ", ") + name;
    }
};

class WorkerFaultEnvironment : public ::testing::Environment {
    void TearDown() override {
        EXPECT_EQ(modelReaderFaultCount(), 0u) << "the import worker reported faults in: " << faultyTests;
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new WorkerFaultListener);
    ::testing::AddGlobalTestEnvironment(new WorkerFaultEnvironment);
    return true;
}();

}  // namespace
}  // namespace kivo::test
