#pragma once

#include <QPlainTextEdit>

namespace ferrovel {

// A shell command shown for the user to select and copy: fixed-width, read-only, on a rounded dark box,
// and wrapped wherever needed (a long path has no spaces to break at) without adding characters to what is
// copied. Its height follows its width.
class CommandText : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int padding = 8;
    static constexpr qreal radius = 7.0;

    explicit CommandText(const QString& command, QWidget* parent = nullptr);

    QString command() const { return command_; }

    // The text as shown: hyphens that never end a line, so a wrap falls between words or inside a long
    // path, never inside an option such as "--uninstall".
    static QString shown(const QString& command);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // A selection copies the command as typed, with plain hyphens.
    QMimeData* createMimeDataFromSelection() const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString command_;
};

} // namespace ferrovel
