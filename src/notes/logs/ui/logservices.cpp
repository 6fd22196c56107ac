// The log windows' entry points and the looks their lists share.
#include "notes/logs/ui/logservices.h"

#include "core/dictionary/records.h"
#include "core/look/ui/windowlook.h"
#include "core/settings/settings.h"
#include "notes/logs/logrules.h"
#include "platform/daynumber.h"
#include "platform/ui/systemcolour.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QFontMetrics>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

namespace kn {

LogServices& logServices()
{
    static LogServices s;
    return s;
}

LogImage logImageOf(const LogFileRecord& log, int32_t caller, int32_t drawer, uint8_t noSync)
{
    LogImage b;
    b.imageName = log.imageName.trimmed();
    b.imageTitle = log.description;
    b.logSysId = log.sysId;
    b.caller = caller;
    b.category = drawer;
    b.noSync = noSync;
    return b;
}

bool viewLogImage(Context& ctx, const LogImage& image)
{
    if (image.imageName.isEmpty() || !QFileInfo::exists(image.imageName) || !logServices().imageView)
        return false;
    logServices().imageView(ctx, image);
    return true;
}

GreenBar greenBarOf(const DrawerSettings& ns)
{
    return {resolvedColour(ns.grb1), resolvedColour(ns.grb2), resolvedColour(ns.browseUncatF)};
}

void applyGreenBar(QAbstractItemView* list, const DrawerSettings& ns)
{
    list->setAlternatingRowColors(false);
    changeControlProp(list, LookProp::SelectedColor, int(ns.browseGrid));
    changeControlProp(list, LookProp::SelectedFillColor, int(ns.browseGridF));
}

int logColumnPixels(const LogColumn& column, const QFontMetrics& metrics, const DrawerSettings& ns)
{
    // The widest values: a date with a wide month, an afternoon time, the largest amounts.
    LogFileRecord widest;
    widest.logDate = dayNumberFromDate(QDate(2088, 9, 28));
    widest.logTime = 23 * 360000 + 58 * 6000 + 58 * 100 + 1;
    widest.elapsedTime = 9999999;
    widest.rate = 999999999;
    widest.expense = -999999999;
    int text = 0;
    if (column.field != FieldDescription && column.field != FieldName)
        text = metrics.horizontalAdvance(logCellText(widest, QString(), column, ns));
    const int header = metrics.horizontalAdvance(column.header.trimmed()) + 16;
    return std::max({dialogUnitsToPixels(column.width, metrics.averageCharWidth()), text + 14, header});
}

QPushButton* calendarButton(Context& ctx, QDateEdit* field, const QString& name)
{
    auto* b = new QPushButton(QStringLiteral("..."));
    b->setObjectName(name);
    b->setToolTip(QStringLiteral("Select date"));
    b->setMaximumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    b->setEnabled(bool(logServices().calendar));
    QObject::connect(b, &QPushButton::clicked, b, [&ctx, b, f = QPointer<QDateEdit>(field)] {
        if (!f || !logServices().calendar)
            return;
        const bool blank = !f->specialValueText().isEmpty() && f->date() == f->minimumDate();
        const int start = blank || !f->date().isValid() ? 0 : dayNumberFromDate(f->date());
        logServices().calendar(ctx, b->window(), start, [f](int chosen) {
            if (f && chosen != 0)
                f->setDate(dateFromDayNumber(chosen));
        });
    });
    return b;
}

} // namespace kn
