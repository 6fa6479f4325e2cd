/*
 * Shows a command in a read-only plain text editor. Hyphens are swapped for non-breaking hyphens
 * for display and swapped back when text is copied. The height is found from the width by laying
 * the text out the way the editor does. resizeEvent then pins the widget to that height, so the
 * box grows or shrinks as the card's layout changes its width. paintEvent draws the rounded box on
 * the viewport before the editor paints the text over it.
 */
#include "card/CommandText.h"

#include "theme/Theme.h"
#include "widgets/Fonts.h"

#include <QMimeData>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

namespace ferrovel {

namespace {

// U+2011 looks like a hyphen but offers no line break after it; shown and
// createMimeDataFromSelection both depend on this one character.
constexpr QChar nonBreakingHyphen(0x2011);

} // namespace

QString CommandText::shown(const QString& command)
{
    QString text = command;
    // replace changes the local copy in place and returns it; command_ keeps the plain hyphens.
    return text.replace(QLatin1Char('-'), nonBreakingHyphen);
}

CommandText::CommandText(const QString& command, QWidget* parent)
    : QPlainTextEdit(shown(command), parent)
    , command_(command)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFont(Fonts::mono(11));
    setFocusPolicy(Qt::TabFocus);
    // The padding is the document's own margin, so the rounded box can be the whole viewport.
    document()->setDocumentMargin(padding);
    viewport()->setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Theme::text());
    p.setColor(QPalette::Highlight, Theme::emberLn());
    p.setColor(QPalette::HighlightedText, Theme::text());
    setPalette(p);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(command);
}

int CommandText::heightForWidth(int width) const
{
    // Lays the text out at the width it will have, the way the editor will: wrapped anywhere, in its font.
    // The editor keeps a cursor's width free at the end of each line.
    const int textWidth = std::max(1, width - 2 * padding - cursorWidth());
    QTextLayout layout(toPlainText(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(textWidth);
        ++lines;
    }
    layout.endLayout();
    const QFontMetrics fm(font());
    // An empty command still counts as one line, so the box never shrinks to the padding alone.
    return std::max(1, lines) * fm.lineSpacing() + 2 * padding;
}

QMimeData* CommandText::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    // Only the selected text is mapped back to plain hyphens; an empty selection gives empty text.
    data->setText(textCursor().selectedText().replace(nonBreakingHyphen, QLatin1Char('-')));
    return data;
}

QSize CommandText::sizeHint() const
{
    // Before the widget has been laid out its width is 0, so 280 is used to get a first height.
    const int w = width() > 0 ? width() : 280;
    return {w, heightForWidth(w)};
}

QSize CommandText::minimumSizeHint() const
{
    return {2 * padding + 40, QFontMetrics(font()).lineSpacing() + 2 * padding};
}

void CommandText::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const int wanted = heightForWidth(width());
    if (wanted != height()) {
        // Fixing the height and then asking for new geometry makes the parent layout take up the
        // new height. Skipping this when the height already matches keeps each resize from setting
        // it again.
        setFixedHeight(wanted);
        updateGeometry();
    }
}

void CommandText::paintEvent(QPaintEvent* event)
{
    {
        // The painter is scoped so that it ends before the base class opens its own painter on the
        // same viewport.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The outline appears only while focused, so a keyboard user sees where Tab landed. The
        // half-pixel inset keeps the 1-pixel pen inside the viewport.
        painter.setPen(hasFocus() ? QPen(Theme::emberHi(), 1.0) : QPen(Qt::NoPen));
        painter.setBrush(Theme::page());
        painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    QPlainTextEdit::paintEvent(event);
}

} // namespace ferrovel
