#pragma once

#include <QAbstractButton>

// One choice of a sheet or list: a bold title over a grey subtitle on the full width, with a
// hover and focus tint; a button (click, Space or Enter). Its accessible name is the title.
class SheetOptionRow : public QAbstractButton {
    Q_OBJECT

public:
    SheetOptionRow(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& subtitle);
    QString title() const { return text(); }
    QString subtitle() const { return subtitle_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QFont titleFont() const;
    QFont subtitleFont() const;

    QString subtitle_;
    bool hovered_ = false;
};
