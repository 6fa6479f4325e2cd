#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace ferrovel::test {

// A real interactive zsh (or another shell) on a pseudo-terminal, driven the way a user types. Its .zshrc
// (.bashrc) must set PS1 to `prompt` so that the session can tell when a command has finished.
class ZshSession
{
public:
    static constexpr const char* prompt = "<fv-ready>";

    // `wrapper` runs in front of the shell (for example strace with its options); empty for none.
    // `shell` is the shell's command line.
    explicit ZshSession(const std::vector<std::string>& env, const std::vector<std::string>& wrapper = {},
        const std::vector<std::string>& shell = {"/usr/bin/zsh", "-i"});
    ~ZshSession();
    ZshSession(const ZshSession&) = delete;
    ZshSession& operator=(const ZshSession&) = delete;

    // Types `keys` and Enter, then waits for the next prompt. False when none came.
    bool type(const std::string& keys);
    // Types "exit" and waits for the shell to end; its exit status.
    int exit();
    // Types keys without waiting for anything.
    bool send(const std::string& keys);
    // Sends the shell a hangup, as closing its window does, and waits for it to end.
    void hangUp();
    pid_t shellPid() const { return pid; }
    bool waitForPrompt();
    const std::string& screen() const { return output; }

private:
    bool readUntil(std::size_t prompts);
    void drain();
    std::size_t promptsSeen() const;

    pid_t pid = -1;
    int master = -1;
    std::size_t prompts = 0;
    std::string output;
};

} // namespace ferrovel::test
