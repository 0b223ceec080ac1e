/*
 * Makes a fresh, uniquely named folder under the system temp folder and removes it, with
 * everything in it, on destruction.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <random>
#include <system_error>
#include <unistd.h>

namespace quintar::test {

TempDir::TempDir()
{
    static std::atomic<unsigned> counter { 0 };
    std::random_device rd;
    // The name joins the pid, a counter shared by the process and a random number.
    // create_directory returns false for a name that exists, so the loop tries again with the next
    // counter.
    for (;;) {
        auto candidate = std::filesystem::temp_directory_path()
            / ("quintar-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-"
                + std::to_string(rd() % 100000));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Tests may have made the folder read-only; give write access back first.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

} // namespace quintar::test
