#pragma once

// The store tests run on every engine: each gets a StoreFactory that makes
// stores in a place of the test's own and opens them again.

#include "store/store.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quintar::test {

// The stores of one test; they go when it ends.
class StoresUnderTest {
public:
    virtual ~StoresUnderTest() = default;
    // A new, empty store called `name`.
    virtual std::unique_ptr<store::Database> Create(const std::string& name) = 0;
    // A second connection to the store `name`, as another program would have.
    virtual std::unique_ptr<store::Database> Open(const std::string& name) = 0;
    // Where another program finds them: the folder (ending in "/") or the server's URI.
    virtual std::string Where() const = 0;
};

struct StoreFactory {
    std::string engine;
    std::function<std::unique_ptr<StoresUnderTest>()> make;
};

// Every engine the store tests run on.
std::vector<StoreFactory> StoreFactories();

// For INSTANTIATE_TEST_SUITE_P: the engine's name.
inline std::string EngineName(const testing::TestParamInfo<StoreFactory>& info)
{
    return info.param.engine;
}

} // namespace quintar::test
