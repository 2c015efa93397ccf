#pragma once

#include <QDate>
#include <QDialog>
#include <optional>

class QPushButton;
class SegmentedChoice;

// Asks which days a backup holds: all time, or a custom range whose start and end may each be
// left open. The chosen dates stay while "All time" is selected but are not used then.
class ExportOptionsDialog : public QDialog {
    Q_OBJECT

public:
    struct Range {
        std::optional<QString> from;  // day keys
        std::optional<QString> to;
    };

    static inline const QDate kFirstDate{2000, 1, 1};
    static inline const QDate kLastDate{2100, 1, 1};

    explicit ExportOptionsDialog(QWidget* parent = nullptr);

    // After Accepted: the range (both none for all time).
    Range range() const;

    void setCustom(bool custom);
    void setFrom(const QDate& date);
    void setTo(const QDate& date);

private:
    void pick(bool start);
    void refresh();

    SegmentedChoice* mode_;
    QWidget* rangeRow_;
    QPushButton* fromButton_;
    QPushButton* toButton_;
    bool custom_ = false;
    std::optional<QDate> from_;
    std::optional<QDate> to_;
};
