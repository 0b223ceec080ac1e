#pragma once

// Brings the key-blank store's number index up to date in the background:
// short transactions in timer slices on the user-interface thread, none while
// an import or a delete-all runs (NumberIndexPause).

#include "finder/number_index.h"
#include "store/open_store.h"

#include <QObject>
#include <QTimer>

#include <optional>

namespace quintar::finder {

class NumberIndexUpkeep : public QObject {
    Q_OBJECT
public:
    // Keeps the index of whatever database `keyBlanks` holds at the time:
    // a rebuild replaces it.
    explicit NumberIndexUpkeep(const store::OpenStore& keyBlanks);

    // Whether the index of the open key-blank store can be read now.
    bool Ready();
    // Its entries; null until ready.
    NumberEntries* Entries();
    // Starts the slices unless the index is ready (emits ready() then at once).
    void Start();
    bool Running() const { return timer_.isActive(); }
    // The store's failure (a damaged or unreadable store, not a lock) that
    // stopped the last slices; nothing once Start tries again.
    const std::optional<store::StoreError>& Failure() const { return failure_; }

signals:
    void ready();
    // The slices stopped on Failure().
    void failed();

private:
    void Tick();
    std::shared_ptr<KeptNumberIndex> Index();

    const store::OpenStore& keyBlanks_;
    QTimer timer_;
    std::optional<store::StoreError> failure_;
};

} // namespace quintar::finder
