/*
 * Returns the chart's font family, adding DejaVu Sans's regular and bold files as application
 * fonts when Qt's font database lacks it.
 */
#include "chart/chart_fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace quintar::chart {

QString ChartFontFamily()
{
    static const QString family = [] {
        QString wanted = QStringLiteral("DejaVu Sans");
        if (!QFontDatabase::families().contains(wanted)) {
            for (const char* file : { "DejaVuSans.ttf", "DejaVuSans-Bold.ttf" })
                QFontDatabase::addApplicationFont(
                    QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(file));
        }
        // The name is returned even if neither file loads.
        return wanted;
    }();
    return family;
}

} // namespace quintar::chart
