#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace ferrovel {

// The warning strip shown while Ferrovel cannot read the shared events folder, with a button that asks
// the user for it.
class FolderBanner : public QWidget
{
    Q_OBJECT

public:
    explicit FolderBanner(std::function<void()> connect, QWidget* parent = nullptr);

    QLabel* message() const { return message_; }
    QPushButton* connectButton() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* message_;
    QPushButton* button_;
};

} // namespace ferrovel
