#include "maintenance/picture_store.h"

#include "maintenance/file_names.h"
#include "maintenance/import_engine.h"
#include "platform/stop_request.h"
#include "store/store.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace quintar::maintenance {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

std::vector<std::string> FolderFileNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (!name.empty() && name.front() != '.' && it->is_regular_file(typeError))
            names.push_back(name);
    }
    if (ec)
        throw ImportError(FileTitle1252(folder), 0, "Ordner kann nicht gelesen werden.");
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = Lower(a), lb = Lower(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

void ImportPictureFile(const std::string& folder, const std::string& name, store::Table& pictures)
{
    const fs::path path = fs::path(folder) / name;
    const std::string title = FileTitle1252(name);
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        throw ImportError(title, 0, "Datei kann nicht gelesen werden.");
    // The stored layout counts in signed 16-bit words.
    if (size > std::uintmax_t(MaxPictureFileSize))
        throw ImportError(title, 0,
                          "Die Datei hat " + std::to_string(size) + " Bytes; ein Bild darf h\xF6" "chstens " +
                              std::to_string(MaxPictureFileSize) + " Bytes haben.");
    std::string content(static_cast<std::size_t>(size), '\0');
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.read(content.data(), static_cast<std::streamsize>(size)) || in.peek() != std::ifstream::traits_type::eof())
        throw ImportError(title, 0, "Datei kann nicht gelesen werden.");
    // The TIFF byte-order mark and version are not kept.
    std::fill_n(content.begin(), std::min<std::size_t>(4, content.size()), '\0');

    pictures.AddNew();
    try {
        pictures.SetValue("NAME", ScrambleForStore(title.substr(0, title.find('.'))));
        pictures.SetValue("PICTURE", content);
        pictures.Update();
    } catch (const std::exception& e) {
        pictures.CancelUpdate();
        throw ImportError(title, 0, e.what());
    }
}

std::int64_t DeleteAllPictures(store::Table& pictures, const std::function<void()>& perRow)
{
    std::int64_t deleted = 0;
    pictures.MoveFirst();
    while (!pictures.EOF()) {
        pictures.Delete();
        ++deleted;
        pictures.MoveNext();
        if (perRow)
            perRow();
        if (StopRequested())
            break;
    }
    return deleted;
}

} // namespace quintar::maintenance
