#pragma once

// Brings the key-blank store's number index up to date in the background:
// short transactions in timer slices on the user-interface thread, none while
// an import or a delete-all runs (NumberIndexPause).

#include "finder/number_index.h"

#include <QObject>
#include <QTimer>

namespace quintar::finder {

class NumberIndexUpkeep : public QObject {
    Q_OBJECT
public:
    static NumberIndexUpkeep& Instance();

    // Whether the index of the open key-blank store can be read now.
    bool Ready();
    // Its entries; null until ready.
    NumberEntries* Entries();
    // Starts the slices unless the index is ready (emits ready() then at once).
    void Start();
    bool Running() const { return timer_.isActive(); }

signals:
    void ready();

private:
    NumberIndexUpkeep();
    void Tick();
    std::shared_ptr<KeptNumberIndex> Index();

    QTimer timer_;
};

} // namespace quintar::finder
