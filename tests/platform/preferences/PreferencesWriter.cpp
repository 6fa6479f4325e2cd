// Writes preferences in a process of its own, so that the test reads them the way the next start of the
// application would. Usage: preferences_writer table | raw <ini text>
#include "platform/SettingsPreferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>
#include <limits>

using ferrovel::SettingsPreferences;

// Exit status is 0 on success, 1 when the arguments match neither form, and 2 when the raw file
// cannot be opened or committed; the test treats anything but 0 as a failure.
int main(int argc, char** argv)
{
    SettingsPreferences prefs;
    if (argc == 2 && std::strcmp(argv[1], "table") == 0) {
        prefs.writeBool("t.true", true);
        prefs.writeBool("t.false", false);
        prefs.writeInteger("t.int", 42);
        prefs.writeInteger("t.negative", -7);
        prefs.writeInteger("t.max", std::numeric_limits<std::int64_t>::max());
        prefs.writeInteger("t.min", std::numeric_limits<std::int64_t>::min());
        prefs.writeInteger("t.millis", 1'700'000'000'123);
        prefs.writeDouble("t.tenth", 0.1);
        prefs.writeDouble("t.whole", 3.0);
        prefs.writeDouble("t.huge", 1e300);
        // The length 12 is passed explicitly because the literal holds an embedded NUL, where a
        // constructor taking only a char pointer would stop.
        prefs.writeData("t.bytes", std::string("\0\1hi\xff\n[x]=@", 12));
        prefs.writeData("t.empty", "");
        prefs.writeData("t.looksTagged", "int:5");
        prefs.writeData("t.json", R"({"day":"2025-03-07","departed":1})");
        prefs.writeInteger("t.removed", 1);
        // Written and then removed, so the reader can check that a removed key reads exactly like
        // one never written.
        prefs.remove("t.removed");
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "raw") == 0) {
        // The folder must exist before QSaveFile can write its temporary file beside the target;
        // the text then replaces the whole file on commit.
        QDir().mkpath(QFileInfo(prefs.fileName()).absolutePath());
        QSaveFile file(prefs.fileName());
        if (!file.open(QIODevice::WriteOnly))
            return 2;
        file.write(argv[2]);
        return file.commit() ? 0 : 2;
    }
    return 1;
}
