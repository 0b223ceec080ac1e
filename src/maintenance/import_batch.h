#pragma once

// What the imports share inside the maintenance library: the batch of rows
// committed together, and the steps around one stored row.

#include "maintenance/import_engine.h"
#include "store/transaction.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace quintar::maintenance {

// Stands for a Null cell; blanks are left as they are by ScrambleText.
inline constexpr const char* NoValue = "  ";

// Leaves no half-made row behind a failure; the failure itself is reported.
void CancelRow(store::Table& target) noexcept;

// The open batch of a batched import; without batches every row commits itself.
class Batch {
public:
    explicit Batch(const BatchCommits* commits)
        : commits_(commits)
    {
    }

    void beforeRow();
    void afterRow();
    // Throws when the commit fails; the batch is rolled back then.
    void commit();
    // Rows of the import committed so far, of `stored` rows stored.
    std::int64_t committed(std::int64_t stored) const { return commits_ ? committed_ : stored; }
    // After a failure: keeps the good rows of the batch when it can.
    void commitWhatIsGood() noexcept;

private:
    const BatchCommits* commits_;
    std::optional<store::Transaction> open_;
    std::int64_t rows_ = 0; // stored in the open batch
    std::int64_t committed_ = 0; // in batches committed
    std::chrono::steady_clock::time_point started_;
};

} // namespace quintar::maintenance
