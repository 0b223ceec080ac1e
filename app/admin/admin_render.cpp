/*
 * Renders a stored profile picture to a PNG file. The command seeks ScrambleText of the number's
 * picture base name in the picture table's NAME index, draws the PICTURE text on a white canvas of
 * the given or default size, and saves the canvas.
 */
#include "admin/admin_maintenance.h"
#include "admin/admin_support.h"

#include "picture/image_canvas.h"
#include "picture/profile_picture.h"
#include "store/catalogue_schema.h"
#include "text/scramble.h"
#include "text/win1252.h"

#include <QString>
#include <cstdio>

namespace quintar::admin {

namespace {

// Picture1 of the key-blank window: 2175 × 3855 twips at 15 twips a pixel,
// less its sunken frame of 2 pixels on each side.
constexpr int DefaultWidth = 2175 / 15 - 4;
// For example, 2175 / 15 = 145 and 3855 / 15 = 257; less 4 each gives 141 × 253, the size shown in
// the usage message.
constexpr int DefaultHeight = 3855 / 15 - 4;

bool ParseSize(const std::string& text, int& width, int& height)
{
    char x = 0, extra = 0;
    // Exactly three conversions must succeed. "141x253" gives 3, "141x253px" fills `extra` and
    // gives 4, and "141 x 253" reads a blank into `x`, so both fail. Each side must be from 1 to
    // 32767.
    return std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &extra) == 3 && (x == 'x' || x == 'X')
        && width > 0 && height > 0 && width <= 32767 && height <= 32767;
}

} // namespace

int RenderPictureCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    std::vector<std::string> positional;
    int width = DefaultWidth, height = DefaultHeight;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--size") {
            // A bad size may already have written part of width or height, but the command fails
            // anyway.
            if (i + 1 >= arguments.size() || !ParseSize(arguments[i + 1], width, height))
                return Fail("--size needs WIDTHxHEIGHT, e.g. 141x253");
            ++i;
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() != 2)
        return Fail("render-picture takes NUMBER OUT.png [--size WxH]");

    const std::string name = PictureBaseName(PathText(positional[0]));
    std::string picture;
    try {
        OpenCatalogue pictures = OpenCatalogueTable(context, schema::PictureStore, schema::PictureTableName);
        store::Table& table = *pictures.table;
        // An empty table is not searched, which leaves `picture` empty and gives "no picture" with
        // exit code 1.
        if (table.RecordCount() > 0) {
            table.SetIndex("NAME");
            table.Seek("=", ScrambleText(name));
            if (!table.NoMatch())
                picture = table.Text("PICTURE");
        }
        if (picture.empty())
            return Fail("no picture " + Utf8(name), 1);
    } catch (const store::StoreError& e) {
        return Fail(Utf8(e.what()));
    }

    ImageCanvas canvas(width, height, Qt::white, Qt::black);
    DrawProfilePicture(canvas, picture);
    if (!canvas.image().save(QString::fromLocal8Bit(positional[1]), "PNG"))
        return Fail("cannot write " + positional[1]);
    return 0;
}

} // namespace quintar::admin
