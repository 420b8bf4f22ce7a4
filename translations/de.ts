<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AboutDialog</name>
    <message>
        <location filename="../src/aboutdialog.ui" line="43"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../src/aboutdialog.cpp" line="12"/>
        <source>About</source>
        <comment>About window title</comment>
        <translation>Info</translation>
    </message>
</context>
<context>
    <name>Controller</name>
    <message>
        <location filename="../src/controller/controller.cpp" line="104"/>
        <location filename="../src/controller/controller.cpp" line="293"/>
        <source>Please select one interface</source>
        <translation>Bitte eine Schnittstelle auswählen</translation>
    </message>
    <message>
        <location filename="../src/controller/controller.cpp" line="112"/>
        <source>Scanning started, please reboot the device</source>
        <translation>Suche gestartet, bitte das Gerät neu starten</translation>
    </message>
    <message>
        <location filename="../src/controller/controller.cpp" line="209"/>
        <source> - scan required</source>
        <translation> - neue Suche erforderlich</translation>
    </message>
    <message>
        <location filename="../src/controller/controller.cpp" line="230"/>
        <source>Cannot load device</source>
        <translation>Gerät kann nicht geladen werden</translation>
    </message>
    <message>
        <location filename="../src/controller/controller.cpp" line="306"/>
        <source>Invalid interface, please check that connection is up</source>
        <translation>Ungültige Schnittstelle, bitte prüfen, ob die Verbindung besteht</translation>
    </message>
    <message>
        <location filename="../src/controller/controller.cpp" line="324"/>
        <source>Network change failed, please configure local address manually</source>
        <translation>Netzwerkänderung fehlgeschlagen, bitte die lokale Adresse von Hand einstellen</translation>
    </message>
    <message>
        <location filename="../src/controller/controller.cpp" line="348"/>
        <source>Please select one device</source>
        <translation>Bitte ein Gerät auswählen</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../src/mainwindow.ui" line="76"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;center&quot;&gt;&lt;span style=&quot; font-family:&apos;arial,sans-serif&apos;; font-size:18pt; font-weight:600; color:#0a79c9;&quot;&gt;Miralto &lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;center&quot;&gt;&lt;span style=&quot; font-family:&apos;arial,sans-serif&apos;; font-size:18pt; font-weight:600; color:#0a79c9;&quot;&gt;Miralto &lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.ui" line="119"/>
        <source>Please select a network interface</source>
        <translation>Bitte eine Netzwerkschnittstelle auswählen</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.ui" line="160"/>
        <source>SCAN</source>
        <translation>SUCHEN</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.ui" line="167"/>
        <source>STOP SCAN</source>
        <translation>STOPPEN</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.ui" line="174"/>
        <source>CLEAR</source>
        <translation>LEEREN</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.ui" line="197"/>
        <source>CONFIGURE DEVICE</source>
        <translation>GERÄT EINRICHTEN</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.ui" line="275"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-weight:bold;&quot;&gt;Stopped&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-weight:bold;&quot;&gt;Angehalten&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.ui" line="298"/>
        <source>EXIT</source>
        <translation>BEENDEN</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.ui" line="311"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;right&quot;&gt;© 2026 Doravel&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;right&quot;&gt;© 2026 Doravel&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.ui" line="328"/>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.ui" line="336"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.ui" line="350"/>
        <location filename="../src/mainwindow.cpp" line="160"/>
        <source>Load Device</source>
        <translation>Gerät laden</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.ui" line="355"/>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.ui" line="360"/>
        <source>About</source>
        <translation>Über Miralto</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.ui" line="365"/>
        <source>About Qt</source>
        <translation>Über Qt</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.ui" line="370"/>
        <source>About WinDump</source>
        <translation>Über WinDump</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.ui" line="375"/>
        <source>About WinPcap</source>
        <translation>Über WinPcap</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.cpp" line="40"/>
        <source>Miralto</source>
        <comment>Main window title</comment>
        <translation>Miralto</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.cpp" line="76"/>
        <source>ERROR: </source>
        <comment>Text on ERROR pop ups</comment>
        <translation>FEHLER: </translation>
    </message>
    <message>
        <location filename="../src/mainwindow.cpp" line="79"/>
        <source>WARNING: </source>
        <comment>Text on WARNING pop ups</comment>
        <translation>WARNUNG: </translation>
    </message>
    <message>
        <location filename="../src/mainwindow.cpp" line="82"/>
        <source>INFO: </source>
        <comment>Text on INFO pop ups</comment>
        <translation>INFO: </translation>
    </message>
    <message>
        <location filename="../src/mainwindow.cpp" line="92"/>
        <source>Scanning</source>
        <translation>Suche läuft</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.cpp" line="160"/>
        <source>%1/device.log</source>
        <translation>%1/device.log</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.cpp" line="161"/>
        <source>Log Files (*.log);;All Files (*)</source>
        <translation>Gerätedateien (*.log);;Alle Dateien (*)</translation>
    </message>
    <message>
        <location filename="../src/mainwindow.cpp" line="181"/>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
</context>
<context>
    <name>Modbustcp</name>
    <message>
        <location filename="../Common/Modbus/src/modbustcp.cpp" line="138"/>
        <source>ModBus Error occurred </source>
        <translation>Modbus-Fehler aufgetreten </translation>
    </message>
</context>
<context>
    <name>Sensor</name>
    <message>
        <location filename="../src/sensor/sensor.ui" line="14"/>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <location filename="../src/sensor/sensor.ui" line="26"/>
        <source>IP parameters</source>
        <translation>IP-Parameter</translation>
    </message>
    <message>
        <location filename="../src/sensor/sensor.ui" line="32"/>
        <source>Subnet mask:</source>
        <translation>Subnetzmaske:</translation>
    </message>
    <message>
        <location filename="../src/sensor/sensor.ui" line="39"/>
        <source>IP address:</source>
        <translation>IP-Adresse:</translation>
    </message>
    <message>
        <location filename="../src/sensor/sensor.ui" line="46"/>
        <source>192.168.0.10</source>
        <translation>192.168.0.10</translation>
    </message>
    <message>
        <location filename="../src/sensor/sensor.ui" line="53"/>
        <source>255.255.255.0</source>
        <translation>255.255.255.0</translation>
    </message>
    <message>
        <location filename="../src/sensor/sensor.ui" line="60"/>
        <source>192.168.0.2</source>
        <translation>192.168.0.2</translation>
    </message>
    <message>
        <location filename="../src/sensor/sensor.ui" line="67"/>
        <source>Gateway</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <location filename="../src/sensor/sensor.ui" line="74"/>
        <source>Factory settings</source>
        <translation>Werkseinstellungen</translation>
    </message>
    <message>
        <location filename="../src/sensor/sensor.ui" line="87"/>
        <source>Configure local address automatically (recommended)</source>
        <translation>Lokale Adresse automatisch einstellen (empfohlen)</translation>
    </message>
    <message>
        <location filename="../src/sensor/sensor.ui" line="97"/>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <location filename="../src/sensor/sensor.ui" line="104"/>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <location filename="../src/sensor/sensor.ui" line="111"/>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <location filename="../src/sensor/sensor.cpp" line="99"/>
        <source>Configuration</source>
        <comment>Device configuration window title</comment>
        <translation>Gerätekonfiguration</translation>
    </message>
    <message>
        <location filename="../src/sensor/sensor.cpp" line="209"/>
        <source>Reconfiguration succeded - New IP parameters active after reboot</source>
        <translation>Neukonfiguration erfolgreich - neue IP-Parameter nach dem Neustart aktiv</translation>
    </message>
    <message>
        <location filename="../src/sensor/sensor.cpp" line="212"/>
        <source>Reconfiguration failed</source>
        <translation>Neukonfiguration fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>Tcpclient</name>
    <message>
        <location filename="../Common/Tcp/src/tcpclient.ui" line="14"/>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <location filename="../Common/Tcp/src/tcpclient.ui" line="20"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:12pt; font-weight:600;&quot;&gt;TCP client&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:12pt; font-weight:600;&quot;&gt;TCP-Client&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location filename="../Common/Tcp/src/tcpclient.ui" line="29"/>
        <source>Remote IP</source>
        <translation>Entfernte IP</translation>
    </message>
    <message>
        <location filename="../Common/Tcp/src/tcpclient.ui" line="36"/>
        <source>192.168.0.1</source>
        <translation>192.168.0.1</translation>
    </message>
    <message>
        <location filename="../Common/Tcp/src/tcpclient.ui" line="43"/>
        <source>Remote Port</source>
        <translation>Entfernter Port</translation>
    </message>
    <message>
        <location filename="../Common/Tcp/src/tcpclient.ui" line="50"/>
        <source>1234</source>
        <translation>1234</translation>
    </message>
    <message>
        <location filename="../Common/Tcp/src/tcpclient.ui" line="61"/>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <location filename="../Common/Tcp/src/tcpclient.ui" line="68"/>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <location filename="../Common/Tcp/src/tcpclient.ui" line="87"/>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <location filename="../Common/Tcp/src/tcpclient.cpp" line="41"/>
        <source>Cannot open TCP connection</source>
        <translation>TCP-Verbindung kann nicht geöffnet werden</translation>
    </message>
    <message>
        <location filename="../Common/Tcp/src/tcpclient.cpp" line="63"/>
        <source>Cannot send data over TCP connection</source>
        <translation>Daten können nicht über die TCP-Verbindung gesendet werden</translation>
    </message>
    <message>
        <location filename="../Common/Tcp/src/tcpclient.cpp" line="79"/>
        <source>Cannot receive data over TCP connection</source>
        <translation>Daten können nicht über die TCP-Verbindung empfangen werden</translation>
    </message>
</context>
<context>
    <name>Windump</name>
    <message>
        <location filename="../Common/NetworkDiagnostic/src/windump.cpp" line="137"/>
        <source>Windump not found at </source>
        <translation>WinDump nicht gefunden in </translation>
    </message>
</context>
</TS>
