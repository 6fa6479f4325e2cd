/*
 * Tests the preferences store against a real INI file in a private config folder. A separate
 * writer process stores values, either through the store or as hand-written INI text, and this
 * process reads them back the way the next start of the application would. configHome points
 * XDG_CONFIG_HOME at one temporary folder for the whole process, so every test and every child
 * writer share the same file. Each test calls it before building a SettingsPreferences, because
 * the path has to be set before QSettings first resolves it.
 */
#include "platform/SettingsPreferences.h"

#include "core/VoiceSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

using ferrovel::SettingsPreferences;

namespace {

// One private config folder for this process, set before QSettings first looks for its path.
QString configHome()
{
    // Function-local statics run on the first call only, so the folder is made and the variable
    // set once and both last until the process exits.
    static QTemporaryDir dir;
    static const bool set = qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    (void)set;
    return dir.path();
}

int modeOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(path.toUtf8().constData(), &st) != 0)
        return -1;
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits,
    // so the result compares directly with 0600 or 0700; a failed stat gives -1.
    return static_cast<int>(st.st_mode & 07777);
}

void runWriter(const QStringList& args)
{
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set explicitly so the child writes into the folder this process reads, whether or not the
    // inherited environment already carries it.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    writer.setProcessEnvironment(env);
    writer.start(QStringLiteral(PREFERENCES_WRITER), args);
    // A fatal assertion here only returns from runWriter, so the calling test goes on to read
    // whatever the file holds; the writer gets 30 seconds.
    ASSERT_TRUE(writer.waitForFinished(30'000));
    ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
    // The writer's standard error is attached so a failed run shows its reason.
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
}

} // namespace

TEST(SettingsPreferences, TypesSurviveARestart)
{
    configHome();
    runWriter({QStringLiteral("table")});
    const SettingsPreferences prefs;
    EXPECT_EQ(prefs.fileName(), configHome() + QStringLiteral("/Ferrovel/Ferrovel.ini"));

    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    // Each row gives the key, what readStoredInteger should return (nothing for keys written as
    // bool or double), and the bool and double readings. For example, t.int 42 reads as true and
    // 42.0, while t.tenth has no stored integer but still reads as true.
    const struct
    {
        const char* key;
        std::optional<std::int64_t> storedInteger;
        bool asBool;
        double asDouble;
    } numbers[] = {
        {"t.true", std::nullopt, true, 1.0},
        {"t.false", std::nullopt, false, 0.0},
        {"t.int", 42, true, 42.0},
        {"t.negative", -7, true, -7.0},
        {"t.max", max, true, static_cast<double>(max)},
        {"t.min", min, true, static_cast<double>(min)},
        {"t.millis", 1'700'000'000'123, true, 1'700'000'000'123.0},
        {"t.tenth", std::nullopt, true, 0.1},
        {"t.whole", std::nullopt, true, 3.0},
        {"t.huge", std::nullopt, true, 1e300},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.key);
        EXPECT_TRUE(prefs.contains(n.key));
        EXPECT_EQ(prefs.readStoredInteger(n.key), n.storedInteger);
        EXPECT_EQ(prefs.readBool(n.key), n.asBool);
        EXPECT_EQ(prefs.readDouble(n.key), n.asDouble);
        // A number never reads as data, whatever its type.
        EXPECT_FALSE(prefs.readData(n.key));
    }
    EXPECT_EQ(prefs.readInteger("t.max"), max);
    // readInteger converts across types: 3.0 becomes 3, true becomes 1, and 1e300, far outside the
    // int64 range, gives 0.
    EXPECT_EQ(prefs.readInteger("t.whole"), 3);
    EXPECT_EQ(prefs.readInteger("t.huge"), 0);
    EXPECT_EQ(prefs.readInteger("t.true"), 1);

    EXPECT_EQ(prefs.readData("t.bytes"), std::string("\0\1hi\xff\n[x]=@", 12));
    EXPECT_EQ(prefs.readData("t.empty"), "");
    // Data that looks like a tagged integer stays data, and the next check shows it is not read as
    // the integer 5.
    EXPECT_EQ(prefs.readData("t.looksTagged"), "int:5");
    EXPECT_EQ(prefs.readData("t.json"), R"({"day":"2025-03-07","departed":1})");
    EXPECT_FALSE(prefs.readStoredInteger("t.looksTagged"));
    EXPECT_EQ(prefs.readDouble("t.bytes"), 0.0);

    // A key that was never written and a removed key must be indistinguishable through every
    // reader.
    for (const char* absent : {"t.never", "t.removed"}) {
        EXPECT_FALSE(prefs.contains(absent));
        EXPECT_FALSE(prefs.readBool(absent));
        EXPECT_EQ(prefs.readInteger(absent), 0);
        EXPECT_FALSE(prefs.readStoredInteger(absent));
        EXPECT_FALSE(prefs.readData(absent));
    }

    // The file must be private to its owner (0600), and so must its folder (0700).
    EXPECT_EQ(modeOf(prefs.fileName()), 0600);
    EXPECT_EQ(modeOf(QFileInfo(prefs.fileName()).absolutePath()), 0700);
}

TEST(SettingsPreferences, WritesAreVisibleAtOnceInTheSameProcess)
{
    configHome();
    SettingsPreferences prefs;
    prefs.writeBool("same.flag", false);
    EXPECT_TRUE(prefs.contains("same.flag"));
    EXPECT_FALSE(prefs.readBool("same.flag"));
    // A bool is not a stored integer, even before the value has been saved.
    EXPECT_FALSE(prefs.readStoredInteger("same.flag"));
    // Writing a different type under the same key replaces the bool.
    prefs.writeInteger("same.flag", 5);
    EXPECT_EQ(prefs.readStoredInteger("same.flag"), 5);
    prefs.writeDouble("same.volume", 0.25);
    EXPECT_EQ(prefs.readDouble("same.volume"), 0.25);
    prefs.writeData("same.data", "abc");
    EXPECT_EQ(prefs.readData("same.data"), "abc");
    prefs.remove("same.data");
    EXPECT_FALSE(prefs.contains("same.data"));

    // A second store object, as another part of the application would make, sees the same values.
    const SettingsPreferences other;
    EXPECT_EQ(other.readStoredInteger("same.flag"), 5);
    EXPECT_EQ(other.readDouble("same.volume"), 0.25);
}

TEST(SettingsPreferences, HandEditedValuesReadByTheirLook)
{
    configHome();
    runWriter({QStringLiteral("raw"),
        QStringLiteral("[General]\nvoice.volume=0.5\nvoice.speakWait=false\nvoice.quietStart=1320\n"
                       "voice.quietEnd=int:oops\nfloatOnTop=maybe\n")});
    const SettingsPreferences prefs;
    // Untagged hand-edited text is read by how it looks: "0.5" is a double but not an integer,
    // "false" is a bool, and "1320" is an integer. "int:oops" carries a tag but does not parse, so
    // it counts as no integer and readInteger gives 0.
    EXPECT_EQ(prefs.readDouble("voice.volume"), 0.5);
    EXPECT_FALSE(prefs.readStoredInteger("voice.volume"));
    EXPECT_TRUE(prefs.contains("voice.speakWait"));
    EXPECT_FALSE(prefs.readBool("voice.speakWait"));
    EXPECT_EQ(prefs.readStoredInteger("voice.quietStart"), 1320);
    EXPECT_FALSE(prefs.readStoredInteger("voice.quietEnd"));
    EXPECT_EQ(prefs.readInteger("voice.quietEnd"), 0);
    EXPECT_FALSE(prefs.readBool("floatOnTop"));
}

TEST(SettingsPreferences, UnreadableValuesReadAsAbsentSoTheDefaultHolds)
{
    configHome();
    runWriter({QStringLiteral("raw"),
        QStringLiteral("[General]\nvoice.speakWait=maybe\nvoice.speakCancelled=bool:perhaps\n"
                       "voice.quietHours=true\nvoice.quietStart=int:oops\nvoice.volume=loud\n")});
    const SettingsPreferences prefs;
    // Values that parse as nothing read as absent, so VoiceSettings::load keeps each default; the
    // one readable value, quietHours=true, is applied.
    for (const char* key : {"voice.speakWait", "voice.speakCancelled", "voice.quietStart", "voice.volume"})
        EXPECT_FALSE(prefs.contains(key)) << key;
    EXPECT_TRUE(prefs.contains("voice.quietHours"));
    const auto settings = ferrovel::VoiceSettings::load(prefs);
    const ferrovel::VoiceSettings defaults;
    EXPECT_EQ(settings.speakWait, defaults.speakWait);
    EXPECT_EQ(settings.speakCancelled, defaults.speakCancelled);
    EXPECT_EQ(settings.quietStart, defaults.quietStart);
    EXPECT_EQ(settings.volume, defaults.volume);
    EXPECT_TRUE(settings.quietHours);
}

TEST(SettingsPreferences, AFifoInPlaceOfTheFileIsLeftAloneAndNeverWaitedOn)
{
    const QString file = configHome() + QStringLiteral("/Ferrovel/Ferrovel.ini");
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Clears the file an earlier test may have left so that mkfifo can create the FIFO at the same
    // path.
    QFile::remove(file);
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    // The writer must finish within runWriter's timeout instead of blocking on the FIFO.
    runWriter({QStringLiteral("table")}); // a read of the FIFO would wait for a writer for ever
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    {
        SettingsPreferences prefs;
        // The store reports why it refused the path and does not open it.
        ASSERT_TRUE(prefs.refusal());
        EXPECT_NE(prefs.refusal()->find("is not a regular file"), std::string::npos);
        // While refused, writes are still kept in memory and can be read back.
        prefs.writeBool("kept.inMemory", true);
        EXPECT_TRUE(prefs.readBool("kept.inMemory"));
    }
    // Removed so no FIFO stays in the shared config folder.
    QFile::remove(file);
}
