#pragma once

// A plain-text, multi-line field that grows with its content (at least minLines high, no
// inner scrolling), keeps a line height, and holds at most maxLength characters. The limit
// is applied when an input-method composition ends, never to the text being composed.
//
//     auto* field = new LimitedTextEdit(this);
//     field->setMaxLength(5000);
//     connect(field, &LimitedTextEdit::textEdited, this, [](const QString& text) { ... });
//
// textEdited() reports changes made by the user only (not setText()).

#include <QTextEdit>
#include <optional>

class LimitedTextEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit LimitedTextEdit(QWidget* parent = nullptr);

    void setMaxLength(std::optional<int> maxLength);
    std::optional<int> maxLength() const { return maxLength_; }
    void setMinLines(int lines);
    // Not an edit: the undo history starts afresh.
    void setLineHeight(qreal factor);

    // Replaces the whole text without reporting it as an edit; the undo history starts after it.
    void setText(const QString& text);
    QString text() const { return toPlainText(); }
    int length() const;

    bool isComposing() const { return !preedit_.isEmpty(); }
    QString preeditText() const { return preedit_; }
    // Ends a composition in progress by taking the composed text as typed.
    void commitComposition();
    // The text as it would read with the composition in progress committed.
    QString textWithComposition() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void textEdited(const QString& text);
    void focusLost();

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool event(QEvent* event) override;

private:
    void onContentsChange(int position, int removed, int added);
    void applyLineHeight();
    void updateHeight();

    std::optional<int> maxLength_;
    int minLines_ = 4;
    qreal lineHeight_ = 1.6;
    QString preedit_;
    QString lastText_;
    bool programmatic_ = false;
    bool enforcing_ = false;
};
