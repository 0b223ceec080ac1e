/*
 * Gives chart rows their profile pictures as monochrome images, looked up by scrambled name in the
 * picture table. The last 64 names asked for are kept, most recent first, together with their
 * images. A name without a picture is kept as a null image, so it is not sought again while it
 * stays in the list. With no picture table, or an empty one, there is no cursor and every lookup
 * gives a null image.
 */
#include "chart/profile_thumbnails.h"

#include "picture/image_canvas.h"
#include "picture/profile_picture.h"
#include "store/catalogue_schema.h"
#include "text/scramble.h"

namespace quintar::chart {

ProfileThumbnails::ProfileThumbnails(store::Database* pictures)
{
    if (!pictures || !pictures->FindTableDef(schema::PictureTableName))
        return;
    table_ = pictures->OpenTable(schema::PictureTableName);
    if (table_->RecordCount() > 0)
        table_->SetIndex("NAME");
    else
        table_.reset();
}

ProfileThumbnails::~ProfileThumbnails()
{
    if (table_)
        table_->Close();
}

QImage ProfileThumbnails::ForBlank(const std::string& errebi)
{
    if (!table_ || errebi.empty())
        return {};
    // Blanks with the same base name share one entry.
    const std::string name = PictureBaseName(errebi);
    for (auto it = recent_.begin(); it != recent_.end(); ++it) {
        if (it->first == name) {
            // A hit moves to the front, so the last entry is always the one asked for longest ago.
            recent_.splice(recent_.begin(), recent_, it);
            return it->second;
        }
    }
    QImage image;
    // Names are stored scrambled, so the key is scrambled to match.
    table_->Seek("=", ScrambleText(name));
    if (!table_->NoMatch()) {
        const std::string picture = table_->Text("PICTURE");
        const StoredPictureHeader header = ReadStoredPicture(picture);
        if (header.valid && header.width > 0 && header.height > 0) {
            ImageCanvas canvas(header.width, header.height, Qt::white, Qt::black);
            DrawProfilePicture(canvas, picture);
            image = canvas.image().convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        }
    }
    recent_.emplace_front(name, image);
    // At most Kept entries: the oldest goes.
    if (recent_.size() > Kept)
        recent_.pop_back();
    return image;
}

} // namespace quintar::chart
