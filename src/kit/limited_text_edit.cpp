#include "kit/limited_text_edit.h"

#include "kit/smart_counter.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QtMath>

LimitedTextEdit::LimitedTextEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_InputMethodEnabled);
    connect(document(), &QTextDocument::contentsChange, this, &LimitedTextEdit::onContentsChange);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &LimitedTextEdit::updateHeight);
    applyLineHeight();
}

void LimitedTextEdit::setMaxLength(std::optional<int> maxLength) { maxLength_ = maxLength; }

void LimitedTextEdit::setMinLines(int lines) {
    minLines_ = lines;
    updateHeight();
}

void LimitedTextEdit::setLineHeight(qreal factor) {
    lineHeight_ = factor;
    applyLineHeight();
}

void LimitedTextEdit::setText(const QString& text) {
    programmatic_ = true;
    // A loaded text and its line height are no edit of the user's: the undo history starts
    // after them. One edit around both: the document is laid out once.
    QTextDocument* doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor edit(doc);
    edit.beginEditBlock();
    setPlainText(text);
    applyLineHeight();
    edit.endEditBlock();
    doc->setUndoRedoEnabled(undo);
    lastText_ = toPlainText();
    moveCursor(QTextCursor::End);
    programmatic_ = false;
    updateHeight();
}

int LimitedTextEdit::length() const { return textLength(toPlainText()); }

void LimitedTextEdit::applyLineHeight() {
    const bool was = programmatic_;
    programmatic_ = true;
    // The line height is the field's look, not an edit: undo never takes it away. (Lines the
    // user adds take the format of the line they are split from.)
    QTextDocument* doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(lineHeight_ * 100, QTextBlockFormat::ProportionalHeight);
    all.mergeBlockFormat(format);
    doc->setUndoRedoEnabled(undo);
    programmatic_ = was;
}

void LimitedTextEdit::onContentsChange(int, int, int) {
    if (programmatic_ || enforcing_) return;
    const QString text = toPlainText();
    if (text == lastText_) return;  // a change of formatting only
    // The limit: characters beyond it are cut from what was just put in.
    if (maxLength_ && textLength(text) > *maxLength_) {
        const LimitedInsertion cut = limitInsertion(lastText_, text, *maxLength_);
        enforcing_ = true;
        QTextCursor edit(document());
        edit.beginEditBlock();
        edit.setPosition(int(cut.at + cut.kept));
        edit.setPosition(int(cut.at + cut.inserted), QTextCursor::KeepAnchor);
        edit.removeSelectedText();
        if (toPlainText() != cut.result) {  // the text was already over the limit: cut its end
            edit.setPosition(int(cut.result.size()));
            edit.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            edit.removeSelectedText();
        }
        edit.endEditBlock();
        QTextCursor c = textCursor();
        c.setPosition(int(qMin(cut.at + cut.kept, qsizetype(toPlainText().size()))));
        setTextCursor(c);
        enforcing_ = false;
    }
    lastText_ = toPlainText();
    Q_EMIT textEdited(lastText_);
}

void LimitedTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    preedit_ = event->preeditString();
    QTextEdit::inputMethodEvent(event);
}

void LimitedTextEdit::commitComposition() {
    if (preedit_.isEmpty() || isReadOnly()) return;
    QInputMethodEvent commit;
    commit.setCommitString(preedit_);
    inputMethodEvent(&commit);
}

QString LimitedTextEdit::textWithComposition() const {
    QString text = toPlainText();
    if (!preedit_.isEmpty()) text.insert(textCursor().position(), preedit_);
    return maxLength_ ? truncateToLength(text, *maxLength_) : text;
}

void LimitedTextEdit::focusOutEvent(QFocusEvent* event) {
    // What was being composed stays, as the user sees it.
    commitComposition();
    QTextEdit::focusOutEvent(event);
    Q_EMIT focusLost();
}

void LimitedTextEdit::insertFromMimeData(const QMimeData* source) {
    // Pasted text takes the field's own formatting (and line height).
    if (source->hasText()) textCursor().insertText(source->text());
}

void LimitedTextEdit::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    updateHeight();
}

bool LimitedTextEdit::event(QEvent* event) {
    if (event->type() == QEvent::ApplicationFontChange || event->type() == QEvent::FontChange) {
        updateGeometry();
        updateHeight();
    }
    return QTextEdit::event(event);
}

QSize LimitedTextEdit::sizeHint() const {
    const QMargins m = contentsMargins();
    const qreal line = fontMetrics().lineSpacing() * lineHeight_;
    const qreal minimum = minLines_ * line + 2 * document()->documentMargin();
    const qreal content = document()->documentLayout()->documentSize().height();
    return QSize(200, qCeil(qMax(minimum, content)) + m.top() + m.bottom() + 2 * frameWidth());
}

void LimitedTextEdit::updateHeight() {
    const int h = sizeHint().height();
    if (h != height()) setFixedHeight(h);
    verticalScrollBar()->setValue(0);
}
