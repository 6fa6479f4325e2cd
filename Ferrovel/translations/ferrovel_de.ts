<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>ferrovel::AboutText</name>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>build %1</source>
        <translation>Build %1</translation>
    </message>
    <message>
        <source>Ferrovel: a departure board for your desktop, with a station voice that calls you when an agent needs you.</source>
        <translation>Ferrovel: eine Abfahrtstafel für Ihren Desktop, mit einer Bahnhofsstimme, die Sie ruft, wenn ein Agent Sie braucht.</translation>
    </message>
    <message>
        <source>No network. Your data stays on this computer.</source>
        <translation>Kein Netzwerk. Ihre Daten bleiben auf diesem Rechner.</translation>
    </message>
</context>
<context>
    <name>ferrovel::AppActions</name>
    <message>
        <source>Open board</source>
        <translation>Tafel öffnen</translation>
    </message>
    <message>
        <source>Float on top</source>
        <translation>Immer im Vordergrund</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Einstellungen …</translation>
    </message>
    <message>
        <source>About Ferrovel</source>
        <translation>Über Ferrovel</translation>
    </message>
    <message>
        <source>Quit Ferrovel</source>
        <translation>Ferrovel beenden</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Unmute voice</source>
        <translation>Stimme einschalten</translation>
    </message>
    <message>
        <source>Mute voice for 1 hour</source>
        <translation>Stimme für 1 Stunde stummschalten</translation>
    </message>
    <message>
        <source>Shows the departure board</source>
        <translation>Zeigt die Abfahrtstafel</translation>
    </message>
    <message>
        <source>Keeps the board above other windows</source>
        <translation>Hält die Tafel über anderen Fenstern</translation>
    </message>
    <message>
        <source>Opens the settings window</source>
        <translation>Öffnet das Einstellungsfenster</translation>
    </message>
    <message>
        <source>Shows the version of Ferrovel and its credits</source>
        <translation>Zeigt die Version von Ferrovel und die Mitwirkenden</translation>
    </message>
    <message>
        <source>Closes Ferrovel: the board and the voice stop until you start it again</source>
        <translation>Beendet Ferrovel: Tafel und Stimme ruhen, bis Sie es erneut starten</translation>
    </message>
    <message>
        <source>Lets the station voice speak again</source>
        <translation>Lässt die Bahnhofsstimme wieder sprechen</translation>
    </message>
    <message>
        <source>Keeps the station voice silent for one hour</source>
        <translation>Schaltet die Bahnhofsstimme für eine Stunde stumm</translation>
    </message>
</context>
<context>
    <name>ferrovel::AppShell</name>
    <message>
        <source>Set up Ferrovel</source>
        <translation>Ferrovel einrichten</translation>
    </message>
    <message>
        <source>Ferrovel Settings</source>
        <translation>Ferrovel-Einstellungen</translation>
    </message>
    <message>
        <source>About Ferrovel</source>
        <translation>Über Ferrovel</translation>
    </message>
    <message>
        <source>The version of Ferrovel and its credits</source>
        <translation>Die Version von Ferrovel und die Mitwirkenden</translation>
    </message>
    <message>
        <source>Ferrovel icon</source>
        <translation>Ferrovel-Symbol</translation>
    </message>
    <message>
        <source>The version and build of Ferrovel, to copy into a report</source>
        <translation>Version und Build von Ferrovel, zum Kopieren in einen Bericht</translation>
    </message>
    <message>
        <source>Closes this window</source>
        <translation>Schließt dieses Fenster</translation>
    </message>
</context>
<context>
    <name>ferrovel::BoardWindow</name>
    <message>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>Settings, About Ferrovel and Quit Ferrovel</source>
        <translation>Einstellungen, Über Ferrovel und Ferrovel beenden</translation>
    </message>
</context>
<context>
    <name>ferrovel::CardPopup</name>
    <message>
        <source>Ferrovel card</source>
        <translation>Ferrovel-Karte</translation>
    </message>
</context>
<context>
    <name>ferrovel::CoreText</name>
    <message>
        <source>Claude hooks</source>
        <translation>Claude-Hooks</translation>
    </message>
    <message>
        <source>Copilot hooks</source>
        <translation>Copilot-Hooks</translation>
    </message>
    <message>
        <source>Qwen hooks</source>
        <translation>Qwen-Hooks</translation>
    </message>
    <message>
        <source>Gemini hooks</source>
        <translation>Gemini-Hooks</translation>
    </message>
    <message>
        <source>Codex hooks</source>
        <translation>Codex-Hooks</translation>
    </message>
    <message>
        <source>OpenCode plugin</source>
        <translation>OpenCode-Plugin</translation>
    </message>
    <message>
        <source>Move Ferrovel to Applications, then open it again.</source>
        <translation>Verschieben Sie Ferrovel zu den Anwendungen und öffnen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>An agent needs you</source>
        <translation>Ein Agent braucht Sie</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Ausgefallen</translation>
    </message>
    <message>
        <source>Departed</source>
        <translation>Abgefahren</translation>
    </message>
    <message>
        <source>Choose the folder .ferrovel in your home folder.</source>
        <translation>Wählen Sie den Ordner .ferrovel in Ihrem persönlichen Ordner.</translation>
    </message>
    <message>
        <source>No access to the folder.</source>
        <translation>Kein Zugriff auf den Ordner.</translation>
    </message>
    <message>
        <source>The location of the running Ferrovel is unknown.</source>
        <translation>Der Ort des laufenden Ferrovel ist unbekannt.</translation>
    </message>
    <message>
        <source>The location of the running Ferrovel cannot be written into a desktop entry.</source>
        <translation>Der Ort des laufenden Ferrovel lässt sich nicht in einen Desktop-Eintrag schreiben.</translation>
    </message>
</context>
<context>
    <name>ferrovel::DialogFolderChooser</name>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Choose the folder .ferrovel in your home folder.</source>
        <translation>Wählen Sie den Ordner .ferrovel in Ihrem persönlichen Ordner.</translation>
    </message>
</context>
<context>
    <name>ferrovel::EmptyState</name>
    <message>
        <source>No trains running. The voice calls you when one needs you.</source>
        <translation>Keine Züge unterwegs. Die Stimme ruft Sie, wenn einer Sie braucht.</translation>
    </message>
    <message>
        <source>TODAY</source>
        <translation>HEUTE</translation>
    </message>
    <message>
        <source>DEPARTED</source>
        <translation>ABGEFAHREN</translation>
    </message>
    <message>
        <source>CANCELLED</source>
        <translation>AUSGEFALLEN</translation>
    </message>
    <message>
        <source>CALLS</source>
        <translation>DURCHSAGEN</translation>
    </message>
    <message>
        <source>ALL QUIET</source>
        <translation>ALLES RUHIG</translation>
    </message>
    <message>
        <source>All quiet</source>
        <translation>Alles ruhig</translation>
    </message>
    <message>
        <source>Today: %1 runs, %2 departed, %3 cancelled, %4 calls</source>
        <translation>Heute: %1 Fahrten, %2 abgefahren, %3 ausgefallen, %4 Durchsagen</translation>
    </message>
    <message>
        <source>run</source>
        <translation>Fahrt</translation>
    </message>
    <message>
        <source>runs</source>
        <translation>Fahrten</translation>
    </message>
</context>
<context>
    <name>ferrovel::FolderBanner</name>
    <message>
        <source>Ferrovel cannot read its events. Connect the folder.</source>
        <translation>Ferrovel kann seine Ereignisse nicht lesen. Verbinden Sie den Ordner.</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
</context>
<context>
    <name>ferrovel::Header</name>
    <message>
        <source>RUNNING</source>
        <translation>UNTERWEGS</translation>
    </message>
    <message>
        <source>NEEDS YOU</source>
        <translation>WARTET AUF SIE</translation>
    </message>
    <message>
        <source>Running: %1</source>
        <translation>Unterwegs: %1</translation>
    </message>
    <message>
        <source>Needs you: %1</source>
        <translation>Warten auf Sie: %1</translation>
    </message>
    <message>
        <source>Time %1</source>
        <translation>Uhrzeit %1</translation>
    </message>
</context>
<context>
    <name>ferrovel::MenuCard</name>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>Kopiert</translation>
    </message>
    <message>
        <source>All quiet.</source>
        <translation>Alles ruhig.</translation>
    </message>
    <message>
        <source>Float board on top</source>
        <translation>Tafel immer im Vordergrund</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>Uninstall…</source>
        <translation>Deinstallieren …</translation>
    </message>
    <message>
        <source>Paste this in a terminal. Then remove Ferrovel.</source>
        <translation>Fügen Sie dies in ein Terminal ein. Entfernen Sie danach Ferrovel.</translation>
    </message>
    <message>
        <source>Connect the folder</source>
        <translation>Ordner verbinden</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Setup is out of date</source>
        <translation>Die Einrichtung ist veraltet</translation>
    </message>
    <message>
        <source>Ferrovel&apos;s hooks are off. Run the setup command again to turn them on.</source>
        <translation>Die Hooks von Ferrovel sind ausgeschaltet. Führen Sie den Einrichtungsbefehl erneut aus, um sie einzuschalten.</translation>
    </message>
    <message>
        <source>%1 are off</source>
        <translation>%1 ausgeschaltet</translation>
    </message>
    <message>
        <source>%1 RUNNING · %2 NEEDS YOU</source>
        <translation>%1 UNTERWEGS · %2 WARTEN AUF SIE</translation>
    </message>
    <message>
        <source>Starts Ferrovel in the tray each time you log in</source>
        <translation>Startet Ferrovel bei jeder Anmeldung in der Kontrollleiste</translation>
    </message>
    <message>
        <source>Copies the setup command. Paste it in a terminal and press Enter.</source>
        <translation>Kopiert den Einrichtungsbefehl. Fügen Sie ihn in ein Terminal ein und drücken Sie die Eingabetaste.</translation>
    </message>
    <message>
        <source>Shows the command that removes Ferrovel&apos;s hooks</source>
        <translation>Zeigt den Befehl, der die Hooks von Ferrovel entfernt</translation>
    </message>
    <message>
        <source>The command that removes Ferrovel&apos;s hooks, to paste in a terminal</source>
        <translation>Der Befehl, der die Hooks von Ferrovel entfernt, zum Einfügen in ein Terminal</translation>
    </message>
    <message>
        <source>Copies the command that removes Ferrovel&apos;s hooks</source>
        <translation>Kopiert den Befehl, der die Hooks von Ferrovel entfernt</translation>
    </message>
    <message>
        <source>Lets Ferrovel read its events from the .ferrovel folder in your home folder</source>
        <translation>Lässt Ferrovel seine Ereignisse aus dem Ordner .ferrovel in Ihrem persönlichen Ordner lesen</translation>
    </message>
</context>
<context>
    <name>ferrovel::Notifier</name>
    <message numerus="yes">
        <source>%n agents need you</source>
        <translation>
            <numerusform>%n Agent braucht Sie</numerusform>
            <numerusform>%n Agenten brauchen Sie</numerusform>
        </translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Go to terminal</source>
        <translation>Zum Terminal</translation>
    </message>
</context>
<context>
    <name>ferrovel::ReplayButton</name>
    <message>
        <source>Replay last announcement</source>
        <translation>Letzte Durchsage wiederholen</translation>
    </message>
    <message>
        <source>Plays the last call of the station voice again</source>
        <translation>Spielt die letzte Durchsage der Bahnhofsstimme erneut ab</translation>
    </message>
</context>
<context>
    <name>ferrovel::RowView</name>
    <message>
        <source>, platform %1, %2. %3</source>
        <translation>, Gleis %1, %2. %3</translation>
    </message>
</context>
<context>
    <name>ferrovel::SettingsView</name>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Testen</translation>
    </message>
    <message>
        <source>Silent</source>
        <translation>Stumm</translation>
    </message>
    <message>
        <source>%1 percent</source>
        <translation>%1 Prozent</translation>
    </message>
    <message>
        <source>Speak when</source>
        <translation>Sprechen, wenn</translation>
    </message>
    <message>
        <source>An agent needs you</source>
        <translation>Ein Agent braucht Sie</translation>
    </message>
    <message>
        <source>A command failed</source>
        <translation>Ein Befehl ist fehlgeschlagen</translation>
    </message>
    <message>
        <source>A long job is done</source>
        <translation>Ein langer Auftrag ist fertig</translation>
    </message>
    <message>
        <source>A job is long after</source>
        <translation>Ein Auftrag gilt als lang nach</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 Min.</translation>
    </message>
    <message>
        <source>The board shows every event. A call you turn off shows on the ticker as silent.</source>
        <translation>Die Tafel zeigt jedes Ereignis. Eine ausgeschaltete Durchsage erscheint im Laufband als stumm.</translation>
    </message>
    <message>
        <source>Quiet hours</source>
        <translation>Ruhezeiten</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>Quiet hours from</source>
        <translation>Ruhezeiten von</translation>
    </message>
    <message>
        <source>to</source>
        <translation>bis</translation>
    </message>
    <message>
        <source>Quiet hours to</source>
        <translation>Ruhezeiten bis</translation>
    </message>
    <message>
        <source>No voice from %1 to %2</source>
        <translation>Keine Stimme von %1 bis %2</translation>
    </message>
    <message>
        <source>No voice in this time. The board still updates.</source>
        <translation>In dieser Zeit schweigt die Stimme. Die Tafel wird weiter aktualisiert.</translation>
    </message>
    <message>
        <source>During a call</source>
        <translation>Während eines Anrufs</translation>
    </message>
    <message>
        <source>Show a notification instead</source>
        <translation>Stattdessen eine Benachrichtigung anzeigen</translation>
    </message>
    <message>
        <source>When an app uses the microphone, the voice is silent. The call shows as a notification, with no sound.</source>
        <translation>Wenn eine Anwendung das Mikrofon verwendet, schweigt die Stimme. Die Durchsage erscheint als Benachrichtigung, ohne Ton.</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Start Ferrovel when you log in</source>
        <translation>Ferrovel bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Aktualisierungen</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>build %1</source>
        <translation>Build %1</translation>
    </message>
    <message>
        <source>Check for updates…</source>
        <translation>Nach Aktualisierungen suchen …</translation>
    </message>
    <message>
        <source>Your software store keeps Ferrovel up to date.</source>
        <translation>Ihre Softwareverwaltung hält Ferrovel aktuell.</translation>
    </message>
    <message>
        <source>Opens the Ferrovel website in your browser. Ferrovel itself never connects to the internet.</source>
        <translation>Öffnet die Ferrovel-Webseite in Ihrem Browser. Ferrovel selbst verbindet sich nie mit dem Internet.</translation>
    </message>
    <message>
        <source>Ferrovel itself never connects to the internet.</source>
        <translation>Ferrovel selbst verbindet sich nie mit dem Internet.</translation>
    </message>
    <message>
        <source>Plays a test call at this volume</source>
        <translation>Spielt eine Testdurchsage in dieser Lautstärke ab</translation>
    </message>
    <message>
        <source>Speak when an agent needs you</source>
        <translation>Sprechen, wenn ein Agent Sie braucht</translation>
    </message>
    <message>
        <source>Speak when a command fails</source>
        <translation>Sprechen, wenn ein Befehl fehlschlägt</translation>
    </message>
    <message>
        <source>Speak when a long job is done</source>
        <translation>Sprechen, wenn ein langer Auftrag fertig ist</translation>
    </message>
    <message>
        <source>A job that runs 1 minute or more is called when it is done</source>
        <translation>Ein Auftrag, der 1 Minute oder länger läuft, wird angesagt, wenn er fertig ist</translation>
    </message>
    <message numerus="yes">
        <source>A job that runs %n minutes or more is called when it is done</source>
        <translation>
            <numerusform>Ein Auftrag, der %n Minute oder länger läuft, wird angesagt, wenn er fertig ist</numerusform>
            <numerusform>Ein Auftrag, der %n Minuten oder länger läuft, wird angesagt, wenn er fertig ist</numerusform>
        </translation>
    </message>
    <message>
        <source>Keeps the voice silent between the two times that follow</source>
        <translation>Hält die Stimme zwischen den beiden folgenden Uhrzeiten stumm</translation>
    </message>
    <message>
        <source>While an app uses the microphone, shows a silent notification instead of speaking</source>
        <translation>Zeigt eine Benachrichtigung ohne Ton statt zu sprechen, solange eine Anwendung das Mikrofon verwendet</translation>
    </message>
    <message>
        <source>Starts Ferrovel in the tray each time you log in</source>
        <translation>Startet Ferrovel bei jeder Anmeldung in der Kontrollleiste</translation>
    </message>
    <message>
        <source>The exact build of this version, to copy into a report</source>
        <translation>Der genaue Build dieser Version, zum Kopieren in einen Bericht</translation>
    </message>
    <message>
        <source>Opens the Ferrovel website in your browser</source>
        <translation>Öffnet die Ferrovel-Webseite in Ihrem Browser</translation>
    </message>
</context>
<context>
    <name>ferrovel::Table</name>
    <message>
        <source>▼ %1 MORE BELOW</source>
        <translation>▼ %1 WEITERE UNTEN</translation>
    </message>
    <message>
        <source>▲ %1 MORE ABOVE</source>
        <translation>▲ %1 WEITERE OBEN</translation>
    </message>
    <message>
        <source>TIME</source>
        <translation>ZEIT</translation>
    </message>
    <message>
        <source>DESTINATION</source>
        <translation>ZIEL</translation>
    </message>
    <message>
        <source>PLAT</source>
        <comment>platform</comment>
        <translation>GLEIS</translation>
    </message>
    <message>
        <source>STATUS</source>
        <translation>STATUS</translation>
    </message>
</context>
<context>
    <name>ferrovel::TerminalAccess</name>
    <message>
        <source>Its terminal has closed.</source>
        <translation>Sein Terminal wurde geschlossen.</translation>
    </message>
    <message>
        <source>Ferrovel could not write its request to KWin.</source>
        <translation>Ferrovel konnte seine Anfrage nicht an KWin übergeben.</translation>
    </message>
    <message>
        <source>KWin did not take Ferrovel&apos;s request.</source>
        <translation>KWin hat die Anfrage von Ferrovel nicht angenommen.</translation>
    </message>
    <message>
        <source>Go to terminal</source>
        <translation>Zum Terminal</translation>
    </message>
    <message>
        <source>Go to terminal (%1)</source>
        <translation>Zum Terminal (%1)</translation>
    </message>
    <message>
        <source>No terminal is known for this train.</source>
        <translation>Für diesen Zug ist kein Terminal bekannt.</translation>
    </message>
    <message>
        <source>Its terminal could not be brought to the front.</source>
        <translation>Sein Terminal konnte nicht in den Vordergrund geholt werden.</translation>
    </message>
    <message>
        <source>This desktop does not let Ferrovel bring a terminal to the front.</source>
        <translation>Diese Arbeitsumgebung erlaubt Ferrovel nicht, ein Terminal in den Vordergrund zu holen.</translation>
    </message>
    <message>
        <source>Its tmux server is gone.</source>
        <translation>Sein tmux-Server läuft nicht mehr.</translation>
    </message>
    <message>
        <source>Its tmux pane has closed.</source>
        <translation>Sein tmux-Bereich wurde geschlossen.</translation>
    </message>
    <message>
        <source>No terminal shows its tmux session.</source>
        <translation>Kein Terminal zeigt seine tmux-Sitzung.</translation>
    </message>
    <message>
        <source>Ferrovel cannot reach the X display.</source>
        <translation>Ferrovel erreicht die X-Anzeige nicht.</translation>
    </message>
    <message>
        <source>Its terminal window is gone.</source>
        <translation>Sein Terminalfenster ist nicht mehr da.</translation>
    </message>
</context>
<context>
    <name>ferrovel::TickerStrip</name>
    <message>
        <source>VOICE MUTED</source>
        <translation>STIMME STUMM</translation>
    </message>
    <message>
        <source>VOICE SILENT · NO SOUND</source>
        <translation>STIMME STILL · KEIN TON</translation>
    </message>
    <message>
        <source>VOICE PAUSED · MIC IN USE</source>
        <translation>STIMME PAUSIERT · MIKRO BELEGT</translation>
    </message>
    <message>
        <source>VOICE ON · MIC FREE</source>
        <translation>STIMME AN · MIKRO FREI</translation>
    </message>
    <message>
        <source>NO ANNOUNCEMENTS</source>
        <translation>KEINE DURCHSAGEN</translation>
    </message>
</context>
<context>
    <name>ferrovel::TrayIcon</name>
    <message>
        <source>Ferrovel, running</source>
        <translation>Ferrovel, unterwegs</translation>
    </message>
    <message>
        <source>Ferrovel, platform %1 running</source>
        <translation>Ferrovel, Gleis %1 unterwegs</translation>
    </message>
    <message>
        <source>Ferrovel, an agent needs you</source>
        <translation>Ferrovel, ein Agent braucht Sie</translation>
    </message>
    <message>
        <source>Ferrovel, agent %1 needs you</source>
        <translation>Ferrovel, Agent %1 braucht Sie</translation>
    </message>
    <message>
        <source>Ferrovel, cancelled</source>
        <translation>Ferrovel, ausgefallen</translation>
    </message>
    <message>
        <source>Ferrovel, platform %1 cancelled</source>
        <translation>Ferrovel, Gleis %1 ausgefallen</translation>
    </message>
    <message>
        <source>Ferrovel, idle</source>
        <translation>Ferrovel, im Leerlauf</translation>
    </message>
</context>
<context>
    <name>ferrovel::VoiceTest</name>
    <message>
        <source>No sound: no sound server answers. Calls still show on the board.</source>
        <translation>Kein Ton: Kein Soundserver antwortet. Durchsagen erscheinen weiter auf der Tafel.</translation>
    </message>
    <message>
        <source>No sound: the voice clips could not be read.</source>
        <translation>Kein Ton: Die Sprachaufnahmen konnten nicht gelesen werden.</translation>
    </message>
</context>
<context>
    <name>ferrovel::WaitingNotice</name>
    <message>
        <source>%1 needs you</source>
        <translation>%1 braucht Sie</translation>
    </message>
    <message>
        <source>%1, platform %2</source>
        <translation>%1, Gleis %2</translation>
    </message>
    <message numerus="yes">
        <source>%n agents need you</source>
        <translation>
            <numerusform>%n Agent braucht Sie</numerusform>
            <numerusform>%n Agenten brauchen Sie</numerusform>
        </translation>
    </message>
    <message>
        <source>Platform %1. %2</source>
        <translation>Gleis %1. %2</translation>
    </message>
</context>
<context>
    <name>ferrovel::WelcomeCheck</name>
    <message>
        <source>%1: done</source>
        <translation>%1: erledigt</translation>
    </message>
    <message>
        <source>%1: not yet</source>
        <translation>%1: noch nicht</translation>
    </message>
</context>
<context>
    <name>ferrovel::WelcomeTexts</name>
    <message>
        <source>Set up Ferrovel</source>
        <translation>Ferrovel einrichten</translation>
    </message>
    <message>
        <source>Four steps. About one minute.</source>
        <translation>Vier Schritte. Etwa eine Minute.</translation>
    </message>
    <message>
        <source>Copy the setup command</source>
        <translation>Einrichtungsbefehl kopieren</translation>
    </message>
    <message>
        <source>Paste it in a terminal. Press Enter. Then do step 2.</source>
        <translation>Fügen Sie ihn in ein Terminal ein. Drücken Sie die Eingabetaste. Dann weiter mit Schritt 2.</translation>
    </message>
    <message>
        <source>Copy setup command</source>
        <translation>Befehl kopieren</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>Kopiert</translation>
    </message>
    <message>
        <source>Claude hooks</source>
        <translation>Claude-Hooks</translation>
    </message>
    <message>
        <source>Agent hooks</source>
        <translation>Agenten-Hooks</translation>
    </message>
    <message>
        <source>None found.</source>
        <translation>Keine gefunden.</translation>
    </message>
    <message>
        <source>No shell hooks. Agents work.</source>
        <translation>Keine Shell-Hooks. Agenten funktionieren.</translation>
    </message>
    <message>
        <source>Connect the folder</source>
        <translation>Ordner verbinden</translation>
    </message>
    <message>
        <source>Ferrovel reads its events from the folder .ferrovel in your home folder. Nothing leaves your computer.</source>
        <translation>Ferrovel liest seine Ereignisse aus dem Ordner .ferrovel in Ihrem persönlichen Ordner. Nichts verlässt Ihren Rechner.</translation>
    </message>
    <message>
        <source>Connect folder</source>
        <translation>Ordner verbinden</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>Start Ferrovel when you log in</source>
        <translation>Ferrovel bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>It starts with the tray icon only.</source>
        <translation>Es startet nur mit dem Symbol in der Kontrollleiste.</translation>
    </message>
    <message>
        <source>Test the voice</source>
        <translation>Stimme testen</translation>
    </message>
    <message>
        <source>Test voice</source>
        <translation>Stimme testen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
</context>
<context>
    <name>ferrovel::WelcomeView</name>
    <message>
        <source>Step %1</source>
        <translation>Schritt %1</translation>
    </message>
    <message>
        <source>Copies the setup command. Paste it in a terminal and press Enter.</source>
        <translation>Kopiert den Einrichtungsbefehl. Fügen Sie ihn in ein Terminal ein und drücken Sie die Eingabetaste.</translation>
    </message>
    <message>
        <source>Lets Ferrovel read its events from the .ferrovel folder in your home folder</source>
        <translation>Lässt Ferrovel seine Ereignisse aus dem Ordner .ferrovel in Ihrem persönlichen Ordner lesen</translation>
    </message>
    <message>
        <source>Starts Ferrovel in the tray each time you log in</source>
        <translation>Startet Ferrovel bei jeder Anmeldung in der Kontrollleiste</translation>
    </message>
    <message>
        <source>Plays a test call in the station voice</source>
        <translation>Spielt eine Testdurchsage der Bahnhofsstimme ab</translation>
    </message>
    <message>
        <source>Closes this window</source>
        <translation>Schließt dieses Fenster</translation>
    </message>
</context>
</TS>
