/*
 * Builds the content of a bottom sheet that offers the binding sides and a row for several days,
 * and hands the pick back as text. Clicks on the rows become signals, which make() wires to the
 * sheet's done(). show() and showChoice() await that result, the first turning it back into a
 * mode, the second passing the text on; open() returns the sheet without waiting.
 */
#include "print/print_margin_sheet.h"

#include "kit/bottom_sheet.h"
#include "kit/list_row.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "l10n/exchange_strings.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// An open book, drawn at size × size logical pixels.
QPixmap bookIcon(const QColor& color, int size, qreal dpr) {
    // The pixmap is sized in device pixels: at a ratio of 2, a 24 pixel icon gets 48 × 48 of them,
    // while painting still uses logical coordinates from 0 to 24.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is laid out on a 24 × 24 grid. At size 48 each unit becomes two logical pixels,
    // and the pen's width of 1.8 grows with it.
    p.scale(size / 24.0, size / 24.0);
    QPen pen(color, 1.8);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // The halves mirror each other about x = 12 (3 and 21, 6 and 18, 9.5 and 14.5), so a change to
    // one needs its counterpart in the other.
    QPainterPath left, right;
    left.moveTo(12, 6.5);
    left.cubicTo(9.5, 4.8, 6, 4.5, 3, 5.2);
    left.lineTo(3, 18.5);
    left.cubicTo(6, 17.8, 9.5, 18.1, 12, 19.8);
    right.moveTo(12, 6.5);
    right.cubicTo(14.5, 4.8, 18, 4.5, 21, 5.2);
    right.lineTo(21, 18.5);
    right.cubicTo(18, 17.8, 14.5, 18.1, 12, 19.8);
    p.drawPath(left);
    p.drawPath(right);
    // Both halves are left open along the middle; this line draws the spine once for the two.
    p.drawLine(QPointF(12, 6.5), QPointF(12, 19.8));
    return pixmap;
}

}  // namespace

PrintMarginPickerSheet::PrintMarginPickerSheet(QWidget* parent)
    : QWidget(parent), icon_(new QLabel(this)), title_(new QLabel(this)) {
    const AppColorScheme scheme = AppColorScheme::current();
    icon_->setPixmap(bookIcon(scheme.primary, 24, devicePixelRatioF()));
    title_->setFont(AppFonts::font(16, QFont::Bold));
    auto* head = new QHBoxLayout;
    head->setContentsMargins(20, 4, 20, 8);
    head->setSpacing(10);
    head->addWidget(icon_);
    head->addWidget(title_, 1);

    auto* divider = new QFrame(this);
    divider->setProperty("role", "divider");
    divider->setFrameShape(QFrame::HLine);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(2);
    layout->addLayout(head);
    layout->addWidget(divider);
    // This order fixes the indexes of rows_, which retranslate() and users of rows() rely on.
    for (auto mode : {PrintMarginMode::left, PrintMarginMode::right, PrintMarginMode::none}) {
        auto* row = new ListRow(this);
        rows_.append(row);
        layout->addWidget(row);
        // The mode is captured by value, since the loop variable is gone by the time of a click.
        connect(row, &QAbstractButton::clicked, this, [this, mode] { Q_EMIT chosen(mode); });
    }
    auto* below = new QFrame(this);
    below->setProperty("role", "divider");
    below->setFrameShape(QFrame::HLine);
    layout->addWidget(below);
    severalDays_ = new ListRow(this);
    severalDays_->setObjectName(QStringLiteral("severalDaysRow"));
    layout->addWidget(severalDays_);
    connect(severalDays_, &QAbstractButton::clicked, this, &PrintMarginPickerSheet::severalDaysChosen);
    // Comes last because it writes to the title, the rows in rows_ and severalDays_, which must
    // all exist by then.
    retranslate();
}

// Sets every visible text of the sheet, so that the constructor and a language change share one
// path. The strings are fetched afresh on each call.
void PrintMarginPickerSheet::retranslate() {
    const AppStrings s = AppStrings::of();
    title_->setText(s.printMarginTitle());
    // Same order as the loop in the constructor that fills rows_; a new mode needs an entry here
    // and a higher loop bound below.
    const QString texts[3][2] = {{s.printMarginLeft(), s.printMarginLeftHint()},
                                 {s.printMarginRight(), s.printMarginRightHint()},
                                 {s.printMarginNone(), s.printMarginNoneHint()}};
    for (int i = 0; i < 3; ++i) {
        rows_[i]->setTitle(texts[i][0]);
        rows_[i]->setSubtitle(texts[i][1]);
        rows_[i]->setAccessibleName(texts[i][0]);
    }
    const ExchangeStrings x = ExchangeStrings::of();
    severalDays_->setTitle(x.printSeveralDays());
    severalDays_->setSubtitle(x.printSeveralDaysHint());
    severalDays_->setAccessibleName(x.printSeveralDays());
}

void PrintMarginPickerSheet::changeEvent(QEvent* event) {
    // Qt sends this event when a translator is installed or removed, so an open sheet changes its
    // language in place.
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

BottomSheet* PrintMarginPickerSheet::make(QWidget* anyWidgetInWindow) {
    auto* sheet = new BottomSheet(anyWidgetInWindow);
    auto* content = new PrintMarginPickerSheet;
    sheet->setContent(content);
    // The mode travels as its name, so that it and the several-days choice fit the same kind of
    // result. With the sheet as context object, the connection ends when the sheet is destroyed.
    connect(content, &PrintMarginPickerSheet::chosen, sheet, [sheet](PrintMarginMode mode) {
        sheet->done(PrintMarginModes::name(mode));
    });
    connect(content, &PrintMarginPickerSheet::severalDaysChosen, sheet,
            [sheet] { sheet->done(QString::fromLatin1(kRangeChoice)); });
    return sheet;
}

BottomSheet* PrintMarginPickerSheet::open(QWidget* anyWidgetInWindow) {
    BottomSheet* sheet = make(anyWidgetInWindow);
    sheet->open();
    return sheet;
}

QCoro::Task<std::optional<PrintMarginMode>> PrintMarginPickerSheet::show(QWidget* anyWidgetInWindow) {
    BottomSheet* sheet = make(anyWidgetInWindow);
    auto shown = sheet->show();
    const std::optional<QVariant> result = co_await std::move(shown);
    // No result means that the sheet was dismissed.
    if (!result) co_return std::nullopt;
    // kRangeChoice is not the name of a mode, so picking several days gives nothing here, just as
    // dismissing does. Callers that must tell the two apart use showChoice().
    co_return PrintMarginModes::fromString(result->toString());
}

QCoro::Task<std::optional<QString>> PrintMarginPickerSheet::showChoice(QWidget* anyWidgetInWindow) {
    BottomSheet* sheet = make(anyWidgetInWindow);
    auto shown = sheet->show();
    const std::optional<QVariant> result = co_await std::move(shown);
    if (!result) co_return std::nullopt;
    co_return result->toString();
}
