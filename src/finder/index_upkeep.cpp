#include "finder/index_upkeep.h"

namespace quintar::finder {

namespace {

// A slice keeps the window responsive; the pause between lets events through.
constexpr std::chrono::milliseconds SliceLength { 25 };
constexpr int PauseBetweenSlicesMs = 5;
// Another program holds the store: look again a little later.
constexpr int RetryAfterLockMs = 500;

} // namespace

NumberIndexUpkeep::NumberIndexUpkeep(const store::OpenStore& keyBlanks)
    : keyBlanks_(keyBlanks)
{
    timer_.setInterval(PauseBetweenSlicesMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

std::shared_ptr<KeptNumberIndex> NumberIndexUpkeep::Index()
{
    store::Database* db = keyBlanks_.database.get();
    return db && db->IsOpen() ? KeptIndexOf(*db) : nullptr;
}

bool NumberIndexUpkeep::Ready()
{
    const std::shared_ptr<KeptNumberIndex> index = Index();
    try {
        return index && !NumberIndexPause::Active() && index->Ready();
    } catch (const store::StoreError&) {
        return false;
    }
}

NumberEntries* NumberIndexUpkeep::Entries()
{
    const std::shared_ptr<KeptNumberIndex> index = Index();
    return index && Ready() ? &index->Entries() : nullptr;
}

void NumberIndexUpkeep::Start()
{
    failure_.reset();
    if (Ready()) {
        emit ready();
        return;
    }
    if (!timer_.isActive())
        timer_.start(PauseBetweenSlicesMs);
}

void NumberIndexUpkeep::Tick()
{
    if (NumberIndexPause::Active())
        return;
    const std::shared_ptr<KeptNumberIndex> index = Index();
    if (!index) {
        timer_.stop();
        return;
    }
    try {
        if (!index->Step(SliceLength)) {
            timer_.setInterval(PauseBetweenSlicesMs);
            return;
        }
    } catch (const store::StoreError& e) {
        if (e.Kind() == store::StoreErrorKind::Locked) {
            timer_.setInterval(RetryAfterLockMs);
            return;
        }
        // The store fails: the catalogue works on, a finder says why it finds nothing.
        timer_.stop();
        failure_ = e;
        emit failed();
        return;
    }
    timer_.stop();
    emit ready();
}

} // namespace quintar::finder
