#include "admin/admin_maintenance.h"
#include "admin/admin_support.h"

#include "chart/chart_file.h"
#include "platform/directories.h"
#include "shell/app_state.h"
#include "shell/settings.h"
#include "store/catalogue_schema.h"

#include <QGuiApplication>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace quintar::admin {

namespace {

const char* const ChartUsage = "chart --from CODE --to CODE [--only-matched] [--profiles] [--landscape] [--language N] "
                               "OUT.pdf, or chart --vehicles --to CODE [--profiles] [--landscape] [--language N] OUT.pdf";

// Qt's remark that a session has no runtime folder says nothing about the chart.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::cerr << (type == QtDebugMsg || type == QtInfoMsg ? "" : "quintar-admin: ") << message.toLocal8Bit().constData()
              << "\n";
}

// Fonts and the PDF writer need a GUI application, never a display.
std::unique_ptr<QGuiApplication> StartGuiApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    static int argc = 1;
    static char name[] = "quintar-admin";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

int DefaultLanguage()
{
    AppState settings;
    settings.WindowsDirectory = WindowsDirectory();
    ReadSettings(settings);
    return settings.Language >= 1 && settings.Language <= 5 ? settings.Language : 2;
}

std::string NameOf(int supplier)
{
    return Utf8(Suppliers()[static_cast<std::size_t>(supplier)].displayName);
}

} // namespace

int ChartCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    chart::ChartRequest request;
    bool landscape = false;
    std::string from, to, language, out;
    bool vehicles = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        const bool valued = a == "--from" || a == "--to" || a == "--language";
        if (valued && i + 1 >= arguments.size())
            return Fail(a + " needs a value; usage: " + ChartUsage);
        if (a == "--from")
            from = arguments[++i];
        else if (a == "--to")
            to = arguments[++i];
        else if (a == "--language")
            language = arguments[++i];
        else if (a == "--vehicles")
            vehicles = true;
        else if (a == "--only-matched")
            request.onlyMatched = true;
        else if (a == "--profiles")
            request.profiles = true;
        else if (a == "--landscape")
            landscape = true;
        else if (a.size() > 1 && a[0] == '-')
            return Fail("unknown option " + a + "; usage: " + ChartUsage);
        else if (out.empty())
            out = a;
        else
            return Fail(std::string("chart writes one file; usage: ") + ChartUsage);
    }
    if (out.empty() || to.empty() || (vehicles == !from.empty()) || (vehicles && request.onlyMatched))
        return Fail(std::string("usage: ") + ChartUsage);

    request.kind = vehicles ? chart::ChartKind::Vehicles : chart::ChartKind::KeyBlanks;
    request.to = FindSupplier(to);
    if (request.to < 0)
        return Fail("unknown supplier \"" + to + "\"");
    if (!vehicles) {
        request.from = FindSupplier(from);
        if (request.from < 0)
            return Fail("unknown supplier \"" + from + "\"");
        if (request.from == request.to)
            return Fail("--from and --to both name " + NameOf(request.to) + "; a chart translates between two numberings");
    }
    if (language.empty()) {
        request.language = DefaultLanguage();
    } else {
        char* end = nullptr;
        const long n = std::strtol(language.c_str(), &end, 10);
        if (*end != '\0' || n < 1 || n > 5)
            return Fail("--language takes 1 (English), 2 (German), 3 (French), 4 (Italian) or 5 (Spanish)");
        request.language = static_cast<int>(n);
    }

    const std::unique_ptr<QGuiApplication> app = StartGuiApplication();
    try {
        // The chart reads through cursors of its own.
        const std::unique_ptr<store::Database> keyBlanks =
            OpenCatalogueStore(context, schema::KeyBlankStore);
        std::unique_ptr<store::Database> vehicleStore, pictures;
        if (vehicles)
            vehicleStore = OpenCatalogueStore(context, schema::VehicleStore);
        if (request.profiles)
            pictures = OpenCatalogueStore(context, schema::PictureStore);
        const chart::ChartStores stores{keyBlanks.get(), vehicleStore.get(), pictures.get()};

        ProgressBar bar;
        const chart::WriteResult result =
            chart::WriteChartPdf(QString::fromLocal8Bit(out.c_str()), chart::ChartPageLayout(landscape), stores, request,
                                 [&](int done, int total) {
                                     bar(done, total);
                                     return true;
                                 });
        bar.finish();
        switch (result.status) {
        case chart::WriteStatus::Written:
            std::cout << "wrote " << result.pages << (result.pages == 1 ? " page to " : " pages to ") << out << "\n";
            return 0;
        case chart::WriteStatus::NothingToPrint:
            if (vehicles)
                return Fail("nothing to print: the vehicle table is empty");
            if (request.onlyMatched)
                return Fail("nothing to print: no blank has numbers for both " + NameOf(request.from) + " and " +
                            NameOf(request.to));
            return Fail("nothing to print: no blank has a " + NameOf(request.from) + " number");
        case chart::WriteStatus::Cancelled:
            return Fail("cancelled; nothing written");
        case chart::WriteStatus::CannotWrite:
            return Fail("cannot write " + out + ": " + result.error.toLocal8Bit().toStdString());
        }
        return 2;
    } catch (const store::StoreError& e) {
        return Fail(Utf8(e.what()));
    }
}

} // namespace quintar::admin
