// A second counter for the note tests: the key-blank or the vehicle window
// on the stores of a folder or of a server, offscreen, driven line by line
// from standard input as a person drives it:
//   row N        click row N of the page (List1)
//   focus        click into the note box
//   type TEXT    type TEXT into the control that has the focus
//   leave        move the focus from the note box to the page
//   answer A     answer the next question with A: yes, no or cancel
//   note         print the note box's text ("note: " and the text)
// After each line it prints the questions asked meanwhile ("asked: " and the
// text with its line breaks as "|"), then "ok".
//
//   note_counter keyblank|vehicle FOLDER/|postgresql://...

#include "shell/app_state.h"
#include "store/catalogue_schema.h"
#include "store/server_address.h"
#include "store/server_store.h"
#include "support/scripted_dialogs.h"
#include "windows/keyblank_window.h"
#include "windows/vehicle_window.h"

#include <QApplication>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace {

using namespace quintar;

void OpenStores(AppState& state, const std::string& where)
{
    const bool server = where.rfind("postgresql:", 0) == 0;
    const std::pair<OpenStore*, const char*> stores[] = { { &state.KeyBlanks, "QUINTAR" },
        { &state.Vehicles, "MOBILARO" }, { &state.Pictures, "PICTURE" }, { &state.Notes, "NOTIZ" } };
    for (const auto& [open, table] : stores) {
        const std::string name = std::string(table) + ".MDB";
        open->database = server ? store::OpenServerDatabase(store::ServerAddress(where), name)
                                : store::Database::OpenDatabase(where + name);
        open->table = open->database->OpenTable(table);
        open->definition = *open->database->FindTableDef(table);
    }
    state.DataDirectory = server ? std::string() : where;
    for (std::size_t i = 0; i < Suppliers().size(); ++i)
        state.SupplierNames[i] = Suppliers()[i].displayName;
}

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = '|';
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const bool vehicles = std::string(argv[1]) == "vehicle";
    test::ScriptedDialogs dialogs;
    AppState state;
    state.Settings.SetTargetSupplier(1);
    OpenStores(state, argv[2]);
    SetState(&state);

    std::unique_ptr<QDialog> window;
    if (vehicles) {
        auto made = std::make_unique<VehicleWindow>(state);
        made->Load();
        window = std::move(made);
    } else {
        auto made = std::make_unique<KeyBlankWindow>(state);
        made->Load();
        window = std::move(made);
    }
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        return 3;
    auto* page = window->findChild<QListView*>("List1");
    auto* note = window->findChild<QPlainTextEdit*>(vehicles ? "Text3" : "Text2");

    std::string line;
    std::size_t told = 0;
    while (std::getline(std::cin, line)) {
        const std::string command = line.substr(0, line.find(' '));
        const std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : std::string();
        if (command == "row") {
            const QModelIndex row = page->model()->index(std::stoi(rest), page->modelColumn());
            QTest::mouseClick(page->viewport(), Qt::LeftButton, {}, page->visualRect(row).center());
        } else if (command == "focus") {
            QTest::mouseClick(note->viewport(), Qt::LeftButton);
        } else if (command == "type") {
            QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(rest.c_str()));
        } else if (command == "leave") {
            page->setFocus();
        } else if (command == "answer") {
            dialogs.answerNext(rest == "yes" ? MessageAnswer::Yes
                    : rest == "no"           ? MessageAnswer::No
                                             : MessageAnswer::Cancel);
        } else if (command == "note") {
            std::cout << "note: " << OneLine(note->toPlainText().toStdString()) << '\n';
        }
        QCoreApplication::processEvents();
        for (; told < dialogs.boxes.size(); ++told)
            std::cout << "asked: " << OneLine(dialogs.boxes[told].text) << '\n';
        std::cout << "ok" << std::endl;
    }
    window->hide();
    SetState(nullptr);
    return 0;
}
