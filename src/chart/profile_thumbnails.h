#pragma once

// Profile pictures for the charts, drawn with DrawProfilePicture at the
// picture's own size. The last few are kept, so a picture several blanks
// share (variants) is decoded once and embedded in the file once.

#include "store/store.h"

#include <QImage>

#include <list>
#include <memory>
#include <string>
#include <utility>

namespace quintar::chart {

class ProfileThumbnails {
public:
    // `pictures` may be null or empty: every blank then has no picture.
    explicit ProfileThumbnails(store::Database* pictures);
    ~ProfileThumbnails();

    // The profile of the blank with this plain Errebi number; a null image
    // when it has none or the stored picture draws nothing.
    QImage ForBlank(const std::string& errebi);

private:
    static constexpr std::size_t Kept = 64;
    std::unique_ptr<store::Table> table_;
    std::list<std::pair<std::string, QImage>> recent_; // most recent first
};

} // namespace quintar::chart
