<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AboutDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>About</source>
        <comment>About window title</comment>
        <translation>Info</translation>
    </message>
</context>
<context>
    <name>Controller</name>
    <message>
        <source>Please select one interface</source>
        <translation>Bitte eine Schnittstelle auswählen</translation>
    </message>
    <message>
        <source>Scanning started, please reboot the device</source>
        <translation>Suche gestartet, bitte das Gerät neu starten</translation>
    </message>
    <message>
        <source> - scan required</source>
        <translation> - neue Suche erforderlich</translation>
    </message>
    <message>
        <source>Cannot load device</source>
        <translation>Gerät kann nicht geladen werden</translation>
    </message>
    <message>
        <source>Invalid interface, please check that connection is up</source>
        <translation>Ungültige Schnittstelle, bitte prüfen, ob die Verbindung besteht</translation>
    </message>
    <message>
        <source>Network change failed, please configure local address manually</source>
        <translation>Netzwerkänderung fehlgeschlagen, bitte die lokale Adresse von Hand einstellen</translation>
    </message>
    <message>
        <source>Please select one device</source>
        <translation>Bitte ein Gerät auswählen</translation>
    </message>
    <message>
        <source>The device list is full (%1 devices); further devices are not listed. Narrow the MAC prefix filter in config.xml and scan again.</source>
        <translation>Die Geräteliste ist voll (%1 Geräte); weitere Geräte werden nicht aufgeführt. Bitte den MAC-Präfixfilter in config.xml enger fassen und erneut scannen.</translation>
    </message>
    <message>
        <source> - address also used by entry %1</source>
        <translation> - Adresse auch von Eintrag %1 verwendet</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;center&quot;&gt;&lt;span style=&quot; font-family:&apos;arial,sans-serif&apos;; font-size:18pt; font-weight:600; color:#0a79c9;&quot;&gt;Miralto &lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;center&quot;&gt;&lt;span style=&quot; font-family:&apos;arial,sans-serif&apos;; font-size:18pt; font-weight:600; color:#0a79c9;&quot;&gt;Miralto &lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Please select a network interface</source>
        <translation>Bitte eine Netzwerkschnittstelle auswählen</translation>
    </message>
    <message>
        <source>SCAN</source>
        <translation>SUCHEN</translation>
    </message>
    <message>
        <source>STOP SCAN</source>
        <translation>STOPPEN</translation>
    </message>
    <message>
        <source>CLEAR</source>
        <translation>LEEREN</translation>
    </message>
    <message>
        <source>CONFIGURE DEVICE</source>
        <translation>GERÄT EINRICHTEN</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-weight:bold;&quot;&gt;Stopped&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-weight:bold;&quot;&gt;Angehalten&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>EXIT</source>
        <translation>BEENDEN</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;right&quot;&gt;© 2026 Doravel&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;right&quot;&gt;© 2026 Doravel&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Load Device</source>
        <translation>Gerät laden</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über Miralto</translation>
    </message>
    <message>
        <source>About Qt</source>
        <translation>Über Qt</translation>
    </message>
    <message>
        <source>About WinDump</source>
        <translation>Über WinDump</translation>
    </message>
    <message>
        <source>About WinPcap</source>
        <translation>Über WinPcap</translation>
    </message>
    <message>
        <source>Miralto</source>
        <comment>Main window title</comment>
        <translation>Miralto</translation>
    </message>
    <message>
        <source>ERROR: </source>
        <comment>Text on ERROR pop ups</comment>
        <translation>FEHLER: </translation>
    </message>
    <message>
        <source>WARNING: </source>
        <comment>Text on WARNING pop ups</comment>
        <translation>WARNUNG: </translation>
    </message>
    <message>
        <source>INFO: </source>
        <comment>Text on INFO pop ups</comment>
        <translation>INFO: </translation>
    </message>
    <message>
        <source>Scanning</source>
        <translation>Suche läuft</translation>
    </message>
    <message>
        <source>%1/device.log</source>
        <translation>%1/device.log</translation>
    </message>
    <message>
        <source>Log Files (*.log);;All Files (*)</source>
        <translation>Gerätedateien (*.log);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
</context>
<context>
    <name>Modbustcp</name>
    <message>
        <source>ModBus Error occurred </source>
        <translation>Modbus-Fehler aufgetreten </translation>
    </message>
    <message>
        <source>No connection to the device</source>
        <translation>Keine Verbindung zum Gerät</translation>
    </message>
    <message>
        <source>The device did not answer</source>
        <translation>Das Gerät hat nicht geantwortet</translation>
    </message>
    <message>
        <source>The device&apos;s answer was not a Modbus reply</source>
        <translation>Die Antwort des Geräts war keine Modbus-Antwort</translation>
    </message>
    <message>
        <source>The device&apos;s answer did not belong to the request</source>
        <translation>Die Antwort des Geräts gehörte nicht zur Anfrage</translation>
    </message>
    <message>
        <source>The device refused the request (Modbus exception %1)</source>
        <translation>Das Gerät hat die Anfrage abgelehnt (Modbus-Ausnahme %1)</translation>
    </message>
</context>
<context>
    <name>QProgressDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>Sensor</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>IP parameters</source>
        <translation>IP-Parameter</translation>
    </message>
    <message>
        <source>Subnet mask:</source>
        <translation>Subnetzmaske:</translation>
    </message>
    <message>
        <source>IP address:</source>
        <translation>IP-Adresse:</translation>
    </message>
    <message>
        <source>192.168.0.10</source>
        <translation>192.168.0.10</translation>
    </message>
    <message>
        <source>255.255.255.0</source>
        <translation>255.255.255.0</translation>
    </message>
    <message>
        <source>192.168.0.2</source>
        <translation>192.168.0.2</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>Factory settings</source>
        <translation>Werkseinstellungen</translation>
    </message>
    <message>
        <source>Configure local address automatically (recommended)</source>
        <translation>Lokale Adresse automatisch einstellen (empfohlen)</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Configuration</source>
        <comment>Device configuration window title</comment>
        <translation>Gerätekonfiguration</translation>
    </message>
    <message>
        <source>Reconfiguration succeded - New IP parameters active after reboot</source>
        <translation>Neukonfiguration erfolgreich - neue IP-Parameter nach dem Neustart aktiv</translation>
    </message>
    <message>
        <source>Reconfiguration failed</source>
        <translation>Neukonfiguration fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>Tcpclient</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:12pt; font-weight:600;&quot;&gt;TCP client&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:12pt; font-weight:600;&quot;&gt;TCP-Client&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Remote IP</source>
        <translation>Entfernte IP</translation>
    </message>
    <message>
        <source>192.168.0.1</source>
        <translation>192.168.0.1</translation>
    </message>
    <message>
        <source>Remote Port</source>
        <translation>Entfernter Port</translation>
    </message>
    <message>
        <source>1234</source>
        <translation>1234</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Cannot open TCP connection</source>
        <translation>TCP-Verbindung kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Cannot send data over TCP connection</source>
        <translation>Daten können nicht über die TCP-Verbindung gesendet werden</translation>
    </message>
    <message>
        <source>Cannot receive data over TCP connection</source>
        <translation>Daten können nicht über die TCP-Verbindung empfangen werden</translation>
    </message>
</context>
<context>
    <name>Windump</name>
    <message>
        <source>Windump not found at </source>
        <translation>WinDump nicht gefunden in </translation>
    </message>
    <message>
        <source>The capture program could not be started: %1</source>
        <translation>Das Mitschnittprogramm konnte nicht gestartet werden: %1</translation>
    </message>
    <message>
        <source>The capture program ended with status %1</source>
        <translation>Das Mitschnittprogramm wurde mit Status %1 beendet</translation>
    </message>
    <message>
        <source>The capture program ended: %1</source>
        <translation>Das Mitschnittprogramm wurde beendet: %1</translation>
    </message>
</context>
</TS>
