#pragma once

#include "setup/SetupModel.h"

#include <QPointer>

class QFileDialog;

namespace ferrovel {

// The folder choice as a file dialog of our own (not the desktop's portal dialog, which can neither show
// hidden folders by default nor carry a message): directories only, hidden ones shown, no new folders,
// one selection, "Connect" on the accept button and the instruction above the file list. One dialog at a
// time: asking again while it is open brings it to the front.
class DialogFolderChooser final : public FolderChooser
{
public:
    static constexpr const char* message = QT_TRANSLATE_NOOP(
        "ferrovel::DialogFolderChooser", "Choose the folder .ferrovel in your home folder.");

    ~DialogFolderChooser() override;

    void choose(
        const std::filesystem::path& startIn, std::function<void(std::filesystem::path)> chosen) override;

    // The dialog while it is open, for tests.
    QFileDialog* dialog() const;

    // Builds the dialog without showing it.
    static QFileDialog* makeDialog(const std::filesystem::path& startIn);

private:
    QPointer<QFileDialog> dialog_;
};

} // namespace ferrovel
