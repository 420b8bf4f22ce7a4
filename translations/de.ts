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
    <name>ActivityLog</name>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Activity</source>
        <translation>Aktivität</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>The activity log could not be written to %1: %2</source>
        <translation>Das Aktivitätsprotokoll konnte nicht nach %1 geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>BackgroundWork</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>CaptureFilter</name>
    <message>
        <source>config.xml: these MAC prefix filters were left out: %1. A prefix is one to six pairs of hexadecimal digits separated by colons, such as 00:11:22.</source>
        <translation>config.xml: Diese MAC-Präfixfilter wurden übergangen: %1. Ein Präfix besteht aus ein bis sechs Paaren hexadezimaler Ziffern, durch Doppelpunkte getrennt, etwa 00:11:22.</translation>
    </message>
    <message>
        <source>No prefix is left, so the scan lists every device that announces itself.</source>
        <translation>Es bleibt kein Präfix übrig, daher listet die Suche jedes Gerät, das sich meldet.</translation>
    </message>
</context>
<context>
    <name>CliArguments</name>
    <message>
        <source>Lists the PC&apos;s network interfaces as Miralto&apos;s interface box shows them.</source>
        <translation>Listet die Netzwerkschnittstellen des PCs so auf, wie das Schnittstellenfeld von Miralto sie zeigt.</translation>
    </message>
    <message>
        <source>Captures the announcements of booting devices on the interface and prints each device as it is found: its MAC and IP address. Reboot the devices while it runs.</source>
        <translation>Zeichnet die Meldungen startender Geräte an der Schnittstelle auf und gibt jedes Gerät aus, sobald es gefunden ist: seine MAC- und IP-Adresse. Starten Sie die Geräte neu, während der Befehl läuft.</translation>
    </message>
    <message>
        <source>Reads the IP address, subnet mask and gateway of the device as CONFIGURE DEVICE does, through a temporary address of the PC when the device lies outside the PC&apos;s subnet, and records them in its log file.</source>
        <translation>Liest IP-Adresse, Subnetzmaske und Gateway des Geräts wie GERÄT EINRICHTEN, über eine vorübergehende Adresse des PCs, wenn das Gerät außerhalb des Subnetzes des PCs liegt, und hält sie in seiner Protokolldatei fest.</translation>
    </message>
    <message>
        <source>Reads the device, then writes new parameters to it as Apply does, without asking. The device takes them at its next boot.</source>
        <translation>Liest das Gerät und schreibt dann neue Parameter hinein wie Übernehmen, ohne nachzufragen. Das Gerät übernimmt sie beim nächsten Start.</translation>
    </message>
    <message>
        <source>The PC&apos;s network interface, as &quot;miralto-cli interfaces&quot; lists it.</source>
        <translation>Die Netzwerkschnittstelle des PCs, wie &quot;miralto-cli interfaces&quot; sie auflistet.</translation>
    </message>
    <message>
        <source>name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Scan for N seconds (1 to %1); without it the scan runs until Ctrl-C.</source>
        <translation>N Sekunden lang suchen (1 bis %1); ohne diese Option läuft die Suche bis Strg+C.</translation>
    </message>
    <message>
        <source>The device&apos;s MAC address, for example 00:11:22:33:44:55.</source>
        <translation>Die MAC-Adresse des Geräts, zum Beispiel 00:11:22:33:44:55.</translation>
    </message>
    <message>
        <source>The IP address the device announced (its present address).</source>
        <translation>Die IP-Adresse, die das Gerät gemeldet hat (seine jetzige Adresse).</translation>
    </message>
    <message>
        <source>address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>The device&apos;s new IP address.</source>
        <translation>Die neue IP-Adresse des Geräts.</translation>
    </message>
    <message>
        <source>The device&apos;s new subnet mask.</source>
        <translation>Die neue Subnetzmaske des Geräts.</translation>
    </message>
    <message>
        <source>mask</source>
        <translation>Maske</translation>
    </message>
    <message>
        <source>The device&apos;s new gateway (0.0.0.0 for none).</source>
        <translation>Das neue Gateway des Geräts (0.0.0.0 für keines).</translation>
    </message>
    <message>
        <source>Give the PC no temporary address in the device&apos;s subnet (&quot;Configure local address automatically&quot; off): the PC must have an address there already.</source>
        <translation>Dem PC keine vorübergehende Adresse im Subnetz des Geräts geben (&quot;Lokale Adresse automatisch einstellen&quot; aus): Der PC muss dort schon eine Adresse haben.</translation>
    </message>
    <message>
        <source>Print one JSON object per line, results and messages alike.</source>
        <translation>Je Zeile ein JSON-Objekt ausgeben, für Ergebnisse wie für Meldungen.</translation>
    </message>
    <message>
        <source>Print the program&apos;s diagnostics on standard error.</source>
        <translation>Die Diagnosemeldungen des Programms auf der Standardfehlerausgabe ausgeben.</translation>
    </message>
    <message>
        <source>&quot;miralto-cli --help&quot; lists the commands.</source>
        <translation>&quot;miralto-cli --help&quot; listet die Befehle auf.</translation>
    </message>
    <message>
        <source>&quot;miralto-cli %1 --help&quot; shows its options.</source>
        <translation>&quot;miralto-cli %1 --help&quot; zeigt seine Optionen.</translation>
    </message>
    <message>
        <source>Usage: miralto-cli COMMAND [options]
Finds network sensor devices on the PC&apos;s Ethernet segment and reads and writes their IP parameters, as Miralto does, without a window.

Commands:
</source>
        <translation>Aufruf: miralto-cli BEFEHL [Optionen]
Findet Netzwerk-Sensorgeräte im Ethernet-Segment des PCs und liest und schreibt ihre IP-Parameter wie Miralto, ohne Fenster.

Befehle:
</translation>
    </message>
    <message>
        <source>&quot;miralto-cli COMMAND --help&quot; shows a command&apos;s options.</source>
        <translation>&quot;miralto-cli BEFEHL --help&quot; zeigt die Optionen eines Befehls.</translation>
    </message>
    <message>
        <source>No command given.</source>
        <translation>Kein Befehl angegeben.</translation>
    </message>
    <message>
        <source>Unknown command &quot;%1&quot;.</source>
        <translation>Unbekannter Befehl &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Shows this help.</source>
        <translation>Zeigt diese Hilfe.</translation>
    </message>
    <message>
        <source>Usage: miralto-cli %1 [options]</source>
        <translation>Aufruf: miralto-cli %1 [Optionen]</translation>
    </message>
    <message>
        <source>Unexpected argument &quot;%1&quot;.</source>
        <translation>Unerwartetes Argument &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>The command %1 needs the option --%2.</source>
        <translation>Der Befehl %1 braucht die Option --%2.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no address a device can announce: four numbers from 0 to 255 joined by dots, and no loopback, link-local, multicast or broadcast address.</source>
        <translation>&quot;%1&quot; ist keine Adresse, die ein Gerät melden kann: vier durch Punkte verbundene Zahlen von 0 bis 255, und keine Loopback-, Link-Local-, Multicast- oder Broadcast-Adresse.</translation>
    </message>
    <message>
        <source>Waits for the device&apos;s announcement after its reboot, then reads its parameters back as Miralto does after Apply and compares them with those written: verified, or a mismatch with what the device reports.</source>
        <translation>Wartet auf die Meldung des Geräts nach seinem Neustart, liest dann seine Parameter zurück wie Miralto nach Übernehmen und vergleicht sie mit den geschriebenen: bestätigt, oder eine Abweichung mit dem, was das Gerät meldet.</translation>
    </message>
    <message>
        <source>Commissions the devices of a plan (CSV: MAC, IP, mask, gateway, name) unattended: each device that announces itself and has a row is read, written and, after its reboot, verified. Ends when every row is verified or failed, or on Ctrl-C.</source>
        <translation>Nimmt die Geräte eines Plans (CSV: MAC, IP, Maske, Gateway, Name) unbeaufsichtigt in Betrieb: Jedes Gerät, das sich meldet und eine Zeile hat, wird gelesen, beschrieben und nach seinem Neustart geprüft. Endet, wenn jede Zeile bestätigt oder fehlgeschlagen ist, oder mit Strg+C.</translation>
    </message>
    <message>
        <source>The IP address written to the device, which it announces after its reboot.</source>
        <translation>Die in das Gerät geschriebene IP-Adresse, die es nach seinem Neustart meldet.</translation>
    </message>
    <message>
        <source>The subnet mask written to the device.</source>
        <translation>Die in das Gerät geschriebene Subnetzmaske.</translation>
    </message>
    <message>
        <source>The gateway written to the device.</source>
        <translation>Das in das Gerät geschriebene Gateway.</translation>
    </message>
    <message>
        <source>Wait at most S seconds (1 to %1) for the device&apos;s announcement; without it the wait lasts until Ctrl-C.</source>
        <translation>Höchstens S Sekunden (1 bis %1) auf die Meldung des Geräts warten; ohne diese Option dauert das Warten bis Strg+C.</translation>
    </message>
    <message>
        <source>Write the report (CSV: what was read, written and verified) to this file: its header at the start, so that a file that cannot be written is told at once, its rows at the end.</source>
        <translation>Den Bericht (CSV: was gelesen, geschrieben und geprüft wurde) in diese Datei schreiben: die Kopfzeile gleich zu Beginn, damit eine Datei, die sich nicht schreiben lässt, sofort gemeldet wird, die Zeilen am Ende.</translation>
    </message>
    <message>
        <source>file</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>The plan file.</source>
        <translation>Die Plandatei.</translation>
    </message>
    <message>
        <source>The command %1 needs the argument %2.</source>
        <translation>Der Befehl %1 braucht das Argument %2.</translation>
    </message>
    <message>
        <source>--%1 takes a whole number of seconds from 1 to %2, not &quot;%3&quot;.</source>
        <translation>--%1 nimmt eine ganze Zahl von Sekunden von 1 bis %2, nicht &quot;%3&quot;.</translation>
    </message>
    <message>
        <source>Output: results on standard output, one line each; messages (ERROR:, WARNING:, INFO:) on standard error. With --json both are one JSON object per line.

Exit status: 0 when everything asked succeeded; 1 when something failed (standard error says why); 2 when the command line or the plan is wrong; 3 when a device did not show the written parameters after its reboot (verify, plan); 130 when Ctrl-C ended a command before it was done. A scan ended by Ctrl-C ends with 0: that is how a scan without --seconds ends. Ctrl-C stops a running capture and takes the PC&apos;s temporary address away again before the program ends.

Working folder: like Miralto, miralto-cli works in the folder it is started in. It reads config.xml there, runs the capture program WinDump.exe from there, keeps restore.txt, tmp.txt and the device log files there, and changes the PC&apos;s address with netsh through the same command interpreter as Miralto. Start it in Miralto&apos;s working folder. Only one Miralto or miralto-cli works in a folder at a time: while another works there (miralto.lock), every command but interfaces refuses to start.
</source>
        <translation>Ausgabe: Ergebnisse auf der Standardausgabe, je eines in einer Zeile; Meldungen (FEHLER:, WARNUNG:, INFO:) auf der Standardfehlerausgabe. Mit --json ist jede Zeile beider ein JSON-Objekt.

Exit-Status: 0, wenn alles Verlangte gelungen ist; 1, wenn etwas fehlgeschlagen ist (die Standardfehlerausgabe sagt, warum); 2, wenn die Befehlszeile oder der Plan falsch ist; 3, wenn ein Gerät nach seinem Neustart nicht die geschriebenen Parameter zeigte (verify, plan); 130, wenn Strg+C einen Befehl beendet hat, bevor er fertig war. Eine mit Strg+C beendete Suche endet mit 0: So endet eine Suche ohne --seconds. Strg+C hält eine laufende Aufzeichnung an und nimmt die vorübergehende Adresse des PCs wieder weg, bevor das Programm endet.

Arbeitsordner: Wie Miralto arbeitet miralto-cli in dem Ordner, in dem es gestartet wird. Es liest dort config.xml, startet von dort das Aufzeichnungsprogramm WinDump.exe, legt dort restore.txt, tmp.txt und die Protokolldateien der Geräte ab und ändert die Adresse des PCs mit netsh über denselben Befehlsinterpreter wie Miralto. Starten Sie es im Arbeitsordner von Miralto. In einem Ordner arbeitet immer nur ein Miralto oder miralto-cli: Solange ein anderes dort arbeitet (miralto.lock), verweigert jeder Befehl außer interfaces den Start.
</translation>
    </message>
    <message>
        <source>&quot;miralto-cli --version&quot; shows its version.</source>
        <translation>&quot;miralto-cli --version&quot; zeigt seine Version.</translation>
    </message>
    <message>
        <source>Finds the devices already running in a subnet, without a reboot: asks every address of the subnet (/24 at most) on the segment, through a temporary address of the PC when it has none there, and prints each device that answers and passes config.xml&apos;s MAC prefix filter with the parameters read from it, or why they were not read.</source>
        <translation>Findet die Geräte, die in einem Subnetz bereits laufen, ohne Neustart: fragt jede Adresse des Subnetzes (höchstens /24) im Segment ab, über eine temporäre Adresse des PCs, wenn er dort keine hat, und gibt jedes Gerät aus, das antwortet und den MAC-Präfixfilter der config.xml passiert, mit den daraus gelesenen Parametern oder dem Grund, warum sie nicht gelesen wurden.</translation>
    </message>
    <message>
        <source>The subnet to search: its network address and prefix length, /24 or narrower, for example 192.168.0.0/24.</source>
        <translation>Das zu durchsuchende Subnetz: seine Netzadresse und Präfixlänge, /24 oder enger, zum Beispiel 192.168.0.0/24.</translation>
    </message>
</context>
<context>
    <name>CliCommand</name>
    <message>
        <source>The PC has no network interface &quot;%1&quot;: &quot;miralto-cli interfaces&quot; lists them.</source>
        <translation>Der PC hat keine Netzwerkschnittstelle &quot;%1&quot;: &quot;miralto-cli interfaces&quot; listet sie auf.</translation>
    </message>
    <message>
        <source>The capture program does not list the interface &quot;%1&quot;, so Miralto cannot use it.</source>
        <translation>Das Aufzeichnungsprogramm führt die Schnittstelle &quot;%1&quot; nicht auf, daher kann Miralto sie nicht verwenden.</translation>
    </message>
    <message>
        <source>The device %1 at %2 could not be listed.</source>
        <translation>Das Gerät %1 unter %2 konnte nicht aufgelistet werden.</translation>
    </message>
    <message>
        <source>The device %1 could not be read.</source>
        <translation>Das Gerät %1 konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The device %1 did not announce itself within %2 s, so it was not verified.</source>
        <translation>Das Gerät %1 hat sich nicht innerhalb von %2 s gemeldet, daher wurde es nicht geprüft.</translation>
    </message>
    <message>
        <source>No running device answered in %1 on &quot;%2&quot; (or none passes config.xml&apos;s MAC prefix filter).</source>
        <translation>Kein laufendes Gerät hat in %1 an &quot;%2&quot; geantwortet (oder keines passiert den MAC-Präfixfilter der config.xml).</translation>
    </message>
    <message>
        <source>The plan was interrupted before the write: nothing was written to the device.</source>
        <translation>Der Plan wurde vor dem Schreiben unterbrochen: Es wurde nichts auf das Gerät geschrieben.</translation>
    </message>
    <message>
        <source>Reboot the device, then run &quot;miralto-cli verify&quot; to check that it took the new parameters.</source>
        <translation>Starten Sie das Gerät neu und führen Sie dann „miralto-cli verify“ aus, um zu prüfen, ob es die neuen Parameter übernommen hat.</translation>
    </message>
</context>
<context>
    <name>CliOutput</name>
    <message>
        <source>not read: %1</source>
        <translation>nicht gelesen: %1</translation>
    </message>
</context>
<context>
    <name>Commissioning</name>
    <message>
        <source>Plan loaded: 1 device</source>
        <translation>Plan geladen: 1 Gerät</translation>
    </message>
    <message>
        <source>Plan loaded: %1 devices</source>
        <translation>Plan geladen: %1 Geräte</translation>
    </message>
    <message>
        <source>Cannot load the plan: the file %1 cannot be read.</source>
        <translation>Plan kann nicht geladen werden: Die Datei %1 kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Cannot load the plan %1: %2</source>
        <translation>Plan %1 kann nicht geladen werden: %2</translation>
    </message>
    <message>
        <source>Nothing was written, since the device&apos;s parameters could not be read: %1</source>
        <translation>Es wurde nichts geschrieben, da die Parameter des Geräts nicht gelesen werden konnten: %1</translation>
    </message>
</context>
<context>
    <name>CommissioningPlan</name>
    <message>
        <source>A quoted cell is not closed on its line.</source>
        <translation>Eine Zelle in Anführungszeichen wird in ihrer Zeile nicht geschlossen.</translation>
    </message>
    <message>
        <source>Text follows the closing quote of a cell.</source>
        <translation>Auf das schließende Anführungszeichen einer Zelle folgt noch Text.</translation>
    </message>
    <message>
        <source>Line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>The plan goes on past %1 bytes; a plan of a cabinet is far smaller.</source>
        <translation>Der Plan ist länger als %1 Bytes; der Plan eines Schaltschranks ist weit kleiner.</translation>
    </message>
    <message>
        <source>The line is not valid UTF-8 text. Save the plan as CSV in UTF-8 encoding.</source>
        <translation>Die Zeile ist kein gültiger UTF-8-Text. Speichern Sie den Plan als CSV in UTF-8-Kodierung.</translation>
    </message>
    <message>
        <source>The plan has no header row. Its first row names the columns, such as MAC;IP;Mask;Gateway;Name.</source>
        <translation>Der Plan hat keine Kopfzeile. Seine erste Zeile benennt die Spalten, z. B. MAC;IP;Mask;Gateway;Name.</translation>
    </message>
    <message>
        <source>The header row names %1 columns, separated by a comma or a semicolon; a plan has the columns MAC, IP, mask, gateway and an optional name, in this order.</source>
        <translation>Die Kopfzeile nennt %1 Spalten, getrennt durch Komma oder Semikolon; ein Plan hat die Spalten MAC, IP, Maske, Gateway und einen optionalen Namen, in dieser Reihenfolge.</translation>
    </message>
    <message>
        <source>The row has %1 cells; a row holds MAC, IP, mask, gateway and an optional name.</source>
        <translation>Die Zeile hat %1 Zellen; eine Zeile enthält MAC, IP, Maske, Gateway und einen optionalen Namen.</translation>
    </message>
    <message>
        <source>A cell holds a control character or a line break.</source>
        <translation>Eine Zelle enthält ein Steuerzeichen oder einen Zeilenumbruch.</translation>
    </message>
    <message>
        <source>The plan lists more than %1 devices.</source>
        <translation>Der Plan führt mehr als %1 Geräte auf.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a MAC address: six pairs of hexadecimal digits separated by colons, or an empty cell for the next new device.</source>
        <translation>„%1“ ist keine MAC-Adresse: sechs Paare hexadezimaler Ziffern, durch Doppelpunkte getrennt, oder eine leere Zelle für das nächste neue Gerät.</translation>
    </message>
    <message>
        <source>The name is longer than %1 characters.</source>
        <translation>Der Name ist länger als %1 Zeichen.</translation>
    </message>
    <message>
        <source>The MAC address %1 is already planned in line %2.</source>
        <translation>Die MAC-Adresse %1 ist bereits in Zeile %2 geplant.</translation>
    </message>
    <message>
        <source>The IP address %1 is already planned in line %2.</source>
        <translation>Die IP-Adresse %1 ist bereits in Zeile %2 geplant.</translation>
    </message>
    <message>
        <source>The plan is empty: it needs a header row and one row per device.</source>
        <translation>Der Plan ist leer: Er braucht eine Kopfzeile und eine Zeile je Gerät.</translation>
    </message>
    <message>
        <source>The plan lists no device: add one row per device below the header row.</source>
        <translation>Der Plan führt kein Gerät auf: Fügen Sie unter der Kopfzeile eine Zeile je Gerät hinzu.</translation>
    </message>
</context>
<context>
    <name>CommissioningReport</name>
    <message>
        <source>verified</source>
        <translation>geprüft</translation>
    </message>
    <message>
        <source>The report could not be written to %1: %2</source>
        <translation>Der Bericht konnte nicht nach %1 geschrieben werden: %2</translation>
    </message>
    <message>
        <source>mismatch</source>
        <translation>Abweichung</translation>
    </message>
</context>
<context>
    <name>Controller</name>
    <message>
        <source>Please select one device</source>
        <translation>Bitte ein Gerät auswählen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a MAC address: six pairs of hexadecimal digits separated by colons.</source>
        <translation>„%1“ ist keine MAC-Adresse: sechs Paare hexadezimaler Ziffern, durch Doppelpunkte getrennt.</translation>
    </message>
    <message>
        <source>the scan was stopped</source>
        <translation>die Suche wurde angehalten</translation>
    </message>
    <message>
        <source>the list was cleared</source>
        <translation>die Liste wurde geleert</translation>
    </message>
    <message>
        <source>the scan ended</source>
        <translation>die Suche endete</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a subnet: write its network address and prefix length, such as 192.168.0.0/24.</source>
        <translation>&quot;%1&quot; ist kein Subnetz: Geben Sie seine Netzadresse und Präfixlänge an, etwa 192.168.0.0/24.</translation>
    </message>
    <message>
        <source>The subnet %1 is wider than /%2: a search asks every address of the subnet on the segment, and Miralto searches at most 254 addresses at a time. Search the /%2 subnets one by one.</source>
        <translation>Das Subnetz %1 ist weiter als /%2: Eine Suche fragt jede Adresse des Subnetzes im Segment ab, und Miralto durchsucht höchstens 254 Adressen auf einmal. Durchsuchen Sie die /%2-Subnetze einzeln.</translation>
    </message>
    <message>
        <source>The subnet %1 holds no address for a device besides the PC: give a prefix length from /%2 to /%3.</source>
        <translation>Das Subnetz %1 hat neben dem PC keine Adresse für ein Gerät: Geben Sie eine Präfixlänge von /%2 bis /%3 an.</translation>
    </message>
    <message>
        <source>%1 is not the network address of a /%2 subnet: did you mean %3/%2?</source>
        <translation>%1 ist nicht die Netzadresse eines /%2-Subnetzes: Meinten Sie %3/%2?</translation>
    </message>
</context>
<context>
    <name>DeviceAccess</name>
    <message>
        <source>No answer from the device at %1: check the cable and the device&apos;s address.</source>
        <translation>Keine Antwort vom Gerät unter %1: Prüfen Sie das Kabel und die Adresse des Geräts.</translation>
    </message>
    <message>
        <source>The device at %1 answers on the network but refuses connections to its Modbus port %2: its Modbus service is not running (restart the device), or it is no device that Miralto configures.</source>
        <translation>Das Gerät unter %1 antwortet im Netzwerk, weist aber Verbindungen zu seinem Modbus-Port %2 ab: Sein Modbus-Dienst läuft nicht (starten Sie das Gerät neu), oder es ist kein Gerät, das Miralto konfiguriert.</translation>
    </message>
    <message>
        <source>No device answers at %1 on this interface: check that the device is switched on and its cable is plugged in.</source>
        <translation>Unter %1 antwortet an dieser Schnittstelle kein Gerät: Prüfen Sie, ob das Gerät eingeschaltet und sein Kabel eingesteckt ist.</translation>
    </message>
    <message>
        <source>No device answers at %1 on the interface %2: check that the device is switched on and its cable is plugged in.</source>
        <translation>Unter %1 antwortet an der Schnittstelle %2 kein Gerät: Prüfen Sie, ob das Gerät eingeschaltet und sein Kabel eingesteckt ist.</translation>
    </message>
    <message>
        <source>The address %1 is answered by the device %2, not by the selected device %3: nothing was read or written. Power one device at a time, or give the other device another address first.</source>
        <translation>Unter der Adresse %1 antwortet das Gerät %2, nicht das gewählte Gerät %3: Es wurde nichts gelesen oder geschrieben. Schalten Sie jeweils nur ein Gerät ein, oder geben Sie zuerst dem anderen Gerät eine andere Adresse.</translation>
    </message>
    <message>
        <source>Miralto could not confirm that the address %1 belongs to the selected device %2 (the PC has no neighbour entry for it): nothing was read or written. Connect the device to the PC&apos;s Ethernet segment, not behind a router, and try again.</source>
        <translation>Miralto konnte nicht bestätigen, dass die Adresse %1 zum gewählten Gerät %2 gehört (der PC hat keinen Nachbareintrag dafür): Es wurde nichts gelesen oder geschrieben. Schließen Sie das Gerät an das Ethernet-Segment des PCs an, nicht hinter einem Router, und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Cancelled: nothing was written to the device.</source>
        <translation>Abgebrochen: Es wurde nichts auf das Gerät geschrieben.</translation>
    </message>
    <message>
        <source>Cancelled while the new parameters were being sent: the device may have taken them. Check it after its next reboot.</source>
        <translation>Abgebrochen, während die neuen Parameter gesendet wurden: Das Gerät hat sie möglicherweise übernommen. Prüfen Sie es nach seinem nächsten Neustart.</translation>
    </message>
    <message>
        <source>The device at %1 did not answer properly: %2.</source>
        <translation>Das Gerät unter %1 hat nicht korrekt geantwortet: %2.</translation>
    </message>
    <message>
        <source>Reading the parameters of %1 ...</source>
        <translation>Die Parameter von %1 werden gelesen ...</translation>
    </message>
    <message>
        <source>The device&apos;s reply holds %1 of the 12 parameter bytes.</source>
        <translation>Die Antwort des Geräts enthält %1 der 12 Parameter-Bytes.</translation>
    </message>
    <message>
        <source>The device reported parameters that cannot be right (%1 %2 %3): %4</source>
        <translation>Das Gerät hat Parameter gemeldet, die nicht stimmen können (%1 %2 %3): %4</translation>
    </message>
    <message>
        <source>Writing the new parameters to %1 ...</source>
        <translation>Die neuen Parameter werden auf %1 geschrieben ...</translation>
    </message>
    <message>
        <source>The device at %1 did not confirm the new parameters (%2): it may have taken them. Reboot it while Miralto scans and check the address it announces.</source>
        <translation>Das Gerät unter %1 hat die neuen Parameter nicht bestätigt (%2): Es hat sie möglicherweise übernommen. Starten Sie es neu, während Miralto scannt, und prüfen Sie die Adresse, die es meldet.</translation>
    </message>
    <message>
        <source>Another listed device (entry %1) announced the same address %2, so Miralto cannot tell which device would answer: nothing was read or written. Power one device at a time (then CLEAR the list and scan again), or give the other device another address first.</source>
        <translation>Ein anderes aufgelistetes Gerät (Eintrag %1) hat dieselbe Adresse %2 gemeldet, daher kann Miralto nicht erkennen, welches Gerät antworten würde: Es wurde nichts gelesen oder geschrieben. Schalten Sie jeweils nur ein Gerät ein (dann die Liste mit LEEREN löschen und erneut suchen), oder geben Sie zuerst dem anderen Gerät eine andere Adresse.</translation>
    </message>
    <message>
        <source>The device at %1 is outside every subnet of the interface %2. Tick &quot;Configure local address automatically&quot;, or give the PC an address in the device&apos;s subnet first.</source>
        <translation>Das Gerät unter %1 liegt außerhalb aller Subnetze der Schnittstelle %2. Setzen Sie das Häkchen bei „Lokale Adresse automatisch einstellen“, oder geben Sie dem PC zuerst eine Adresse im Subnetz des Geräts.</translation>
    </message>
    <message>
        <source>Another listed device (entry %1) announced the same address %2, so Miralto cannot tell which device would answer: nothing was read or written. Power one device at a time and run the command again, or give the other device another address first.</source>
        <translation>Ein anderes aufgelistetes Gerät (Eintrag %1) hat dieselbe Adresse %2 gemeldet, daher kann Miralto nicht erkennen, welches Gerät antworten würde: Es wurde nichts gelesen oder geschrieben. Schalten Sie jeweils nur ein Gerät ein und führen Sie den Befehl erneut aus, oder geben Sie dem anderen Gerät zuerst eine andere Adresse.</translation>
    </message>
</context>
<context>
    <name>DeviceList</name>
    <message>
        <source>The device list is full (%1 devices); further devices are not listed. Narrow the MAC prefix filter in config.xml and scan again.</source>
        <translation>Die Geräteliste ist voll (%1 Geräte); weitere Geräte werden nicht aufgeführt. Bitte den MAC-Präfixfilter in config.xml enger fassen und erneut scannen.</translation>
    </message>
    <message>
        <source> - plan: %1</source>
        <translation> - Plan: %1</translation>
    </message>
    <message>
        <source> - plan: %1 -&gt; %2</source>
        <translation> - Plan: %1 -&gt; %2</translation>
    </message>
    <message>
        <source> - address also used by entry %1</source>
        <translation> - Adresse auch von Eintrag %1 verwendet</translation>
    </message>
    <message>
        <source> - found running</source>
        <translation> - laufend gefunden</translation>
    </message>
    <message>
        <source> - heard</source>
        <translation> - gehört</translation>
    </message>
    <message>
        <source> - scan required</source>
        <translation> - neue Suche erforderlich</translation>
    </message>
    <message>
        <source> - waiting for reboot</source>
        <translation> - wartet auf Neustart</translation>
    </message>
    <message>
        <source> - verifying</source>
        <translation> - wird geprüft</translation>
    </message>
    <message>
        <source> - verified</source>
        <translation> - geprüft</translation>
    </message>
    <message>
        <source> - mismatch: %1</source>
        <translation> - Abweichung: %1</translation>
    </message>
    <message>
        <source>Cannot load device: the file %1 cannot be read.</source>
        <translation>Gerät kann nicht geladen werden: Die Datei %1 kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>the file %1 is not a device record, which holds a MAC address, an IP address, a subnet mask and a gateway.</source>
        <translation>die Datei %1 ist kein Geräteeintrag; ein solcher enthält eine MAC-Adresse, eine IP-Adresse, eine Subnetzmaske und ein Gateway.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a MAC address: six pairs of hexadecimal digits separated by colons.</source>
        <translation>„%1“ ist keine MAC-Adresse: sechs Paare hexadezimaler Ziffern, durch Doppelpunkte getrennt.</translation>
    </message>
    <message>
        <source>The IP address &quot;%1&quot; is not an IPv4 address.</source>
        <translation>Die IP-Adresse „%1“ ist keine IPv4-Adresse.</translation>
    </message>
    <message>
        <source>the record has a subnet mask but no gateway.</source>
        <translation>der Eintrag hat eine Subnetzmaske, aber kein Gateway.</translation>
    </message>
    <message>
        <source>Cannot load device: %1</source>
        <translation>Gerät kann nicht geladen werden: %1</translation>
    </message>
</context>
<context>
    <name>DeviceRecord</name>
    <message>
        <source>The working folder %1 cannot be written, so the device&apos;s records could not be kept: nothing was changed. Start Miralto from a folder you may write to.</source>
        <translation>In den Arbeitsordner %1 kann nicht geschrieben werden, daher könnten die Aufzeichnungen des Geräts nicht aufbewahrt werden: Es wurde nichts geändert. Starten Sie Miralto aus einem Ordner, in den Sie schreiben dürfen.</translation>
    </message>
</context>
<context>
    <name>DeviceSearch</name>
    <message>
        <source>Please select one interface</source>
        <translation>Bitte eine Schnittstelle auswählen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; has no address in the subnet %2, so Miralto cannot search it.</source>
        <translation>&quot;%1&quot; hat keine Adresse im Subnetz %2, daher kann Miralto es nicht durchsuchen.</translation>
    </message>
    <message>
        <source>Searching %1 for running devices ...</source>
        <translation>Suche laufende Geräte in %1 ...</translation>
    </message>
    <message>
        <source>the device could not be listed</source>
        <translation>das Gerät konnte nicht in die Liste aufgenommen werden</translation>
    </message>
</context>
<context>
    <name>IpParameters</name>
    <message>
        <source>Enter four numbers from 0 to 255 separated by dots, such as 192.168.0.10.</source>
        <translation>Geben Sie vier Zahlen von 0 bis 255 ein, durch Punkte getrennt, z. B. 192.168.0.10.</translation>
    </message>
    <message>
        <source>The IP address &quot;%1&quot; is not an IPv4 address.</source>
        <translation>Die IP-Adresse „%1“ ist keine IPv4-Adresse.</translation>
    </message>
    <message>
        <source>The subnet mask &quot;%1&quot; is not an IPv4 address.</source>
        <translation>Die Subnetzmaske „%1“ ist keine IPv4-Adresse.</translation>
    </message>
    <message>
        <source>The gateway &quot;%1&quot; is not an IPv4 address.</source>
        <translation>Das Gateway „%1“ ist keine IPv4-Adresse.</translation>
    </message>
    <message>
        <source>For no gateway enter 0.0.0.0.</source>
        <translation>Für kein Gateway geben Sie 0.0.0.0 ein.</translation>
    </message>
    <message>
        <source>The subnet mask %1 is not valid: it must be a row of ones followed by zeros that leaves room for hosts, such as 255.255.255.0.</source>
        <translation>Die Subnetzmaske %1 ist ungültig: Sie muss aus einer Folge von Einsen gefolgt von Nullen bestehen und Platz für Hosts lassen, z. B. 255.255.255.0.</translation>
    </message>
    <message>
        <source>The IP address %1 is the network address of its subnet (mask %2): choose another address.</source>
        <translation>Die IP-Adresse %1 ist die Netzadresse ihres Subnetzes (Maske %2): Wählen Sie eine andere Adresse.</translation>
    </message>
    <message>
        <source>The IP address %1 is the broadcast address of its subnet (mask %2): choose another address.</source>
        <translation>Die IP-Adresse %1 ist die Broadcast-Adresse ihres Subnetzes (Maske %2): Wählen Sie eine andere Adresse.</translation>
    </message>
    <message>
        <source>The IP address %1 is this PC&apos;s own address: choose another address for the device.</source>
        <translation>Die IP-Adresse %1 ist die eigene Adresse dieses PCs: Wählen Sie für das Gerät eine andere Adresse.</translation>
    </message>
    <message>
        <source>The gateway %1 is outside the device&apos;s subnet %2 with mask %3: enter a gateway in that subnet, or 0.0.0.0 for none.</source>
        <translation>Das Gateway %1 liegt außerhalb des Subnetzes %2 (Maske %3) des Geräts: Geben Sie ein Gateway in diesem Subnetz ein, oder 0.0.0.0 für keines.</translation>
    </message>
    <message>
        <source>The gateway %1 is the device&apos;s own address: enter the router&apos;s address, or 0.0.0.0 for none.</source>
        <translation>Das Gateway %1 ist die eigene Adresse des Geräts: Geben Sie die Adresse des Routers ein, oder 0.0.0.0 für keines.</translation>
    </message>
    <message>
        <source>The gateway %1 is the broadcast address of the device&apos;s subnet: enter the router&apos;s address, or 0.0.0.0 for none.</source>
        <translation>Das Gateway %1 ist die Broadcast-Adresse des Subnetzes des Geräts: Geben Sie die Adresse des Routers ein, oder 0.0.0.0 für keines.</translation>
    </message>
    <message>
        <source>addresses beginning with 0 stand for &quot;this network&quot;, not for a device.</source>
        <translation>Adressen, die mit 0 beginnen, stehen für „dieses Netz“, nicht für ein Gerät.</translation>
    </message>
    <message>
        <source>it is a loopback address (127.x.x.x), which never leaves the computer that uses it.</source>
        <translation>Es ist eine Loopback-Adresse (127.x.x.x), die den Rechner, der sie verwendet, nie verlässt.</translation>
    </message>
    <message>
        <source>it is a link-local address (169.254.x.x), which a device only takes by itself when it has none.</source>
        <translation>Es ist eine link-lokale Adresse (169.254.x.x), die ein Gerät sich nur selbst nimmt, wenn es keine hat.</translation>
    </message>
    <message>
        <source>it is a multicast address (224.x.x.x to 239.x.x.x), which names a group of devices.</source>
        <translation>Es ist eine Multicast-Adresse (224.x.x.x bis 239.x.x.x), die eine Gruppe von Geräten bezeichnet.</translation>
    </message>
    <message>
        <source>addresses from 240.0.0.0 on are reserved, and 255.255.255.255 is the broadcast to every device.</source>
        <translation>Adressen ab 240.0.0.0 sind reserviert, und 255.255.255.255 ist der Broadcast an alle Geräte.</translation>
    </message>
    <message>
        <source>The IP address %1 cannot be given to a device: %2</source>
        <translation>Die IP-Adresse %1 kann keinem Gerät gegeben werden: %2</translation>
    </message>
    <message>
        <source>The gateway %1 cannot be a device&apos;s gateway: %2 Enter the router&apos;s address, or 0.0.0.0 for none.</source>
        <translation>Das Gateway %1 kann nicht Gateway eines Geräts sein: %2 Geben Sie die Adresse des Routers ein, oder 0.0.0.0 für keines.</translation>
    </message>
    <message>
        <source>The gateway %1 is the network address of the device&apos;s subnet: enter the router&apos;s address, or 0.0.0.0 for none.</source>
        <translation>Das Gateway %1 ist die Netzadresse des Subnetzes des Geräts: Geben Sie die Adresse des Routers ein, oder 0.0.0.0 für keines.</translation>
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
        <source>Load Device</source>
        <translation>Gerät laden</translation>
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
    <message>
        <source>The device window of %1 holds changes that were not applied. Clear the list and close the window anyway?</source>
        <translation>Das Gerätefenster von %1 enthält Änderungen, die nicht übernommen wurden. Liste trotzdem leeren und das Fenster schließen?</translation>
    </message>
    <message>
        <source>Configure all planned</source>
        <translation>Alle geplanten einrichten</translation>
    </message>
    <message>
        <source>Load Plan</source>
        <translation>Plan laden</translation>
    </message>
    <message>
        <source>Plans (*.csv);;All Files (*)</source>
        <translation>Pläne (*.csv);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>No listed device has a row of the plan: load a plan and scan first.</source>
        <translation>Kein aufgelistetes Gerät hat eine Zeile im Plan: Laden Sie zuerst einen Plan und suchen Sie die Geräte.</translation>
    </message>
    <message>
        <source>Write the planned parameters to 1 listed device?</source>
        <translation>Die geplanten Parameter auf 1 aufgelistetes Gerät schreiben?</translation>
    </message>
    <message>
        <source>Write the planned parameters to %1 listed devices?</source>
        <translation>Die geplanten Parameter auf %1 aufgelistete Geräte schreiben?</translation>
    </message>
    <message>
        <source>%1 of %2 planned devices took their parameters; each takes them when it next boots.</source>
        <translation>%1 von %2 geplanten Geräten haben ihre Parameter übernommen; jedes aktiviert sie beim nächsten Neustart.</translation>
    </message>
    <message>
        <source>File &gt; Export Report saves what was done to each device.</source>
        <translation>Datei &gt; Bericht exportieren speichert, was mit jedem Gerät geschehen ist.</translation>
    </message>
    <message>
        <source>Export Report</source>
        <translation>Bericht exportieren</translation>
    </message>
    <message>
        <source>%1/report.csv</source>
        <translation>%1/report.csv</translation>
    </message>
    <message>
        <source>CSV Files (*.csv);;All Files (*)</source>
        <translation>CSV-Dateien (*.csv);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Each device is read first; a device that fails is left as it is and the next one follows. Cancel ends the run.</source>
        <translation>Jedes Gerät wird zuerst gelesen; ein Gerät, bei dem etwas fehlschlägt, bleibt wie es ist, und das nächste folgt. Abbrechen beendet den Durchlauf.</translation>
    </message>
    <message>
        <source>Configure all planned was cancelled; these devices were not touched: %1</source>
        <translation>„Alle geplanten einrichten“ wurde abgebrochen; diese Geräte blieben unberührt: %1</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Load &amp;Device</source>
        <translation>&amp;Gerät laden</translation>
    </message>
    <message>
        <source>Load &amp;Plan...</source>
        <translation>&amp;Plan laden...</translation>
    </message>
    <message>
        <source>&amp;Configure all planned</source>
        <translation>Alle geplanten &amp;einrichten</translation>
    </message>
    <message>
        <source>&amp;Export Report...</source>
        <translation>&amp;Bericht exportieren...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>Been&amp;den</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber Miralto</translation>
    </message>
    <message>
        <source>About &amp;Qt</source>
        <translation>Über &amp;Qt</translation>
    </message>
    <message>
        <source>About &amp;WinDump</source>
        <translation>Über &amp;WinDump</translation>
    </message>
    <message>
        <source>About Win&amp;Pcap</source>
        <translation>Über Win&amp;Pcap</translation>
    </message>
    <message>
        <source>&amp;Copy MAC and IP</source>
        <translation>MAC und IP &amp;kopieren</translation>
    </message>
    <message>
        <source>Activity</source>
        <translation>Aktivität</translation>
    </message>
    <message>
        <source>Read %1</source>
        <translation>Gelesen: %1</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Lesen</translation>
    </message>
    <message>
        <source>done</source>
        <translation>erledigt</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>Check after reboot</source>
        <translation>Prüfung nach Neustart</translation>
    </message>
    <message>
        <source>verified</source>
        <translation>geprüft</translation>
    </message>
    <message>
        <source>Configure all planned: device %1 of %2</source>
        <translation>Alle geplanten einrichten: Gerät %1 von %2</translation>
    </message>
    <message>
        <source>Write %1 %2 %3</source>
        <translation>Schreiben: %1 %2 %3</translation>
    </message>
    <message>
        <source>done, taken at the next reboot</source>
        <translation>erledigt, wirksam nach dem nächsten Neustart</translation>
    </message>
    <message>
        <source>error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>The report was saved to %1, the session&apos;s activity to %2.</source>
        <translation>Der Bericht wurde in %1 gespeichert, die Aktivitäten dieser Sitzung in %2.</translation>
    </message>
    <message>
        <source>&amp;User Guide</source>
        <translation>Benutzer&amp;handbuch</translation>
    </message>
    <message>
        <source>:/Help/guide.html</source>
        <comment>The user guide&apos;s page in this language</comment>
        <translation>:/Help/guide_de.html</translation>
    </message>
    <message>
        <source>Miralto User Guide</source>
        <translation>Miralto-Benutzerhandbuch</translation>
    </message>
    <message>
        <source>&amp;Find running devices...</source>
        <translation>Laufende Geräte &amp;finden...</translation>
    </message>
    <message>
        <source>Find running devices</source>
        <translation>Laufende Geräte finden</translation>
    </message>
    <message>
        <source>Subnet to search (network address and prefix length, /24 or narrower):</source>
        <translation>Zu durchsuchendes Subnetz (Netzadresse und Präfixlänge, /24 oder enger):</translation>
    </message>
    <message>
        <source>The search for running devices was cancelled.</source>
        <translation>Die Suche nach laufenden Geräten wurde abgebrochen.</translation>
    </message>
    <message>
        <source>No running device answered in %1 (or none passes config.xml&apos;s MAC prefix filter).</source>
        <translation>Kein laufendes Gerät hat in %1 geantwortet (oder keines passiert den MAC-Präfixfilter der config.xml).</translation>
    </message>
    <message>
        <source>%1 running devices found in %2, the parameters of %3 read; the list marks them &quot;found running&quot;.</source>
        <translation>%1 laufende Geräte in %2 gefunden, die Parameter von %3 gelesen; die Liste kennzeichnet sie mit &quot;laufend gefunden&quot;.</translation>
    </message>
    <message>
        <source>%1 at %2: not read: %3</source>
        <translation>%1 unter %2: nicht gelesen: %3</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Schreiben</translation>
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
        <source>The device&apos;s answer was not a Modbus reply</source>
        <translation>Die Antwort des Geräts war keine Modbus-Antwort</translation>
    </message>
    <message>
        <source>The device&apos;s answer did not belong to the request</source>
        <translation>Die Antwort des Geräts gehörte nicht zur Anfrage</translation>
    </message>
    <message>
        <source>The device did not answer within %1 seconds</source>
        <translation>Das Gerät hat nicht innerhalb von %1 Sekunden geantwortet</translation>
    </message>
    <message>
        <source>The device closed the connection before its reply was complete</source>
        <translation>Das Gerät hat die Verbindung geschlossen, bevor seine Antwort vollständig war</translation>
    </message>
    <message>
        <source>The device refused the request: illegal function (01), it does not support this request.</source>
        <translation>Das Gerät hat die Anfrage abgelehnt: unzulässige Funktion (01), es unterstützt diese Anfrage nicht.</translation>
    </message>
    <message>
        <source>The device refused the request: illegal data address (02), it has no IP parameters at this register address.</source>
        <translation>Das Gerät hat die Anfrage abgelehnt: unzulässige Datenadresse (02), es hat an dieser Registeradresse keine IP-Parameter.</translation>
    </message>
    <message>
        <source>The device refused the request: illegal data value (03), it does not accept these values.</source>
        <translation>Das Gerät hat die Anfrage abgelehnt: unzulässiger Datenwert (03), es nimmt diese Werte nicht an.</translation>
    </message>
    <message>
        <source>The device refused the request: device failure (04), it could not carry it out.</source>
        <translation>Das Gerät hat die Anfrage abgelehnt: Gerätefehler (04), es konnte sie nicht ausführen.</translation>
    </message>
    <message>
        <source>The device refused the request: device busy (06), try again in a moment.</source>
        <translation>Das Gerät hat die Anfrage abgelehnt: Gerät beschäftigt (06), versuchen Sie es gleich noch einmal.</translation>
    </message>
    <message>
        <source>The device refused the request: Modbus exception %1.</source>
        <translation>Das Gerät hat die Anfrage abgelehnt: Modbus-Ausnahme %1.</translation>
    </message>
</context>
<context>
    <name>Netsh</name>
    <message>
        <source>the interface name, the address or the folder cannot be handed to netsh</source>
        <translation>der Schnittstellenname, die Adresse oder der Ordner kann netsh nicht übergeben werden</translation>
    </message>
    <message>
        <source>netsh could not be run (command interpreter, code page, configuration dump or script file)</source>
        <translation>netsh konnte nicht ausgeführt werden (Befehlsinterpreter, Codepage, Konfigurationsauszug oder Skriptdatei)</translation>
    </message>
    <message>
        <source>netsh did not finish within %1 s</source>
        <translation>netsh wurde nicht innerhalb von %1 s fertig</translation>
    </message>
    <message>
        <source>netsh reported a failure</source>
        <translation>netsh meldete einen Fehler</translation>
    </message>
</context>
<context>
    <name>NetworkChange</name>
    <message>
        <source>another device on the segment already uses this address</source>
        <translation>ein anderes Gerät im Netzsegment verwendet diese Adresse bereits</translation>
    </message>
    <message>
        <source>the address was not on the interface after netsh had run</source>
        <translation>die Adresse war nach dem Lauf von netsh nicht an der Schnittstelle</translation>
    </message>
    <message>
        <source>the address was not usable within %1 s</source>
        <translation>die Adresse war nicht innerhalb von %1 s nutzbar</translation>
    </message>
    <message>
        <source>the address was still on the PC after netsh had run</source>
        <translation>die Adresse war nach dem Lauf von netsh noch am PC</translation>
    </message>
    <message>
        <source>Please select one interface</source>
        <translation>Bitte eine Schnittstelle auswählen</translation>
    </message>
    <message>
        <source>another change of the PC&apos;s address is still running</source>
        <translation>eine andere Änderung der Adresse des PCs läuft noch</translation>
    </message>
    <message>
        <source>Invalid interface, please check that connection is up</source>
        <translation>Ungültige Schnittstelle, bitte prüfen, ob die Verbindung besteht</translation>
    </message>
    <message>
        <source>The device address %1 with mask %2 is no host address: the PC&apos;s address was not changed.</source>
        <translation>Die Geräteadresse %1 mit Maske %2 ist keine Host-Adresse: Die Adresse des PCs wurde nicht geändert.</translation>
    </message>
    <message>
        <source>Run Miralto as administrator to change the PC&apos;s address: the device %1 lies outside the PC&apos;s subnet, and only an administrator may give the PC an address in it.</source>
        <translation>Starten Sie Miralto als Administrator, um die Adresse des PCs zu ändern: Das Gerät %1 liegt außerhalb des Subnetzes des PCs, und nur ein Administrator darf dem PC eine Adresse darin geben.</translation>
    </message>
    <message>
        <source>No free address is left for the PC in the subnet of the device %1: the PC&apos;s address was not changed.</source>
        <translation>Im Subnetz des Geräts %1 ist keine freie Adresse für den PC mehr übrig: Die Adresse des PCs wurde nicht geändert.</translation>
    </message>
    <message>
        <source>Giving the PC the temporary address %1 ...</source>
        <translation>Der PC erhält die vorübergehende Adresse %1 ...</translation>
    </message>
    <message>
        <source>The change of the PC&apos;s address was cancelled and undone.</source>
        <translation>Die Änderung der Adresse des PCs wurde abgebrochen und rückgängig gemacht.</translation>
    </message>
    <message>
        <source>The PC could not take the address %1 on &quot;%2&quot;: %3</source>
        <translation>Der PC konnte die Adresse %1 an &quot;%2&quot; nicht übernehmen: %3</translation>
    </message>
    <message>
        <source>It could not be removed again: %1
Remove it by hand: %2</source>
        <translation>Sie konnte nicht wieder entfernt werden: %1
Von Hand entfernen: %2</translation>
    </message>
    <message>
        <source>Removing the PC&apos;s temporary address %1 ...</source>
        <translation>Die vorübergehende Adresse %1 des PCs wird entfernt ...</translation>
    </message>
    <message>
        <source>the removal was cancelled before it had finished</source>
        <translation>das Entfernen wurde abgebrochen, bevor es fertig war</translation>
    </message>
    <message>
        <source>The PC&apos;s temporary address %1 could not be removed from &quot;%2&quot;: %3
Remove it by hand: %4</source>
        <translation>Die vorübergehende Adresse %1 des PCs konnte nicht von &quot;%2&quot; entfernt werden: %3
Von Hand entfernen: %4</translation>
    </message>
    <message>
        <source>The temporary address %1 that an earlier run left on &quot;%2&quot; is still on the PC. Run Miralto as administrator to remove it.</source>
        <translation>Die temporäre Adresse %1, die ein früherer Lauf auf &quot;%2&quot; hinterlassen hat, ist noch auf dem PC. Starten Sie Miralto als Administrator, um sie zu entfernen.</translation>
    </message>
    <message>
        <source>The temporary address %1 that an earlier run left on &quot;%2&quot; was removed.</source>
        <translation>Die vorübergehende Adresse %1, die ein früherer Lauf an &quot;%2&quot; hinterlassen hatte, wurde entfernt.</translation>
    </message>
</context>
<context>
    <name>Scan</name>
    <message>
        <source>no IPv4 address</source>
        <translation>keine IPv4-Adresse</translation>
    </message>
    <message>
        <source>link up</source>
        <translation>Verbindung</translation>
    </message>
    <message>
        <source>no link</source>
        <translation>keine Verbindung</translation>
    </message>
    <message>
        <source>Please select one interface</source>
        <translation>Bitte eine Schnittstelle auswählen</translation>
    </message>
    <message>
        <source>Scanning started, but &quot;%1&quot; has no link: is the network cable plugged in and the device switched on? Devices are listed once the link is up.</source>
        <translation>Suche gestartet, aber &quot;%1&quot; hat keine Verbindung: Ist das Netzwerkkabel eingesteckt und das Gerät eingeschaltet? Geräte werden aufgelistet, sobald die Verbindung besteht.</translation>
    </message>
    <message>
        <source>Scanning started, please reboot the device. &quot;%1&quot; has no IPv4 address: is it the interface the device is connected to? Devices are listed all the same, but the PC reaches them through it only once it has an address in their subnet.</source>
        <translation>Suche gestartet, bitte das Gerät neu starten. &quot;%1&quot; hat keine IPv4-Adresse: Ist das Gerät an diese Schnittstelle angeschlossen? Geräte werden trotzdem aufgelistet, aber der PC erreicht sie darüber erst, wenn er eine Adresse in ihrem Subnetz hat.</translation>
    </message>
    <message>
        <source>Scanning started, please reboot the device</source>
        <translation>Suche gestartet, bitte das Gerät neu starten</translation>
    </message>
    <message>
        <source>&quot;%1&quot; has no link: is the network cable plugged in and the device switched on? The device %2 was not read.</source>
        <translation>&quot;%1&quot; hat keine Verbindung: Ist das Netzwerkkabel eingesteckt und das Gerät eingeschaltet? Das Gerät %2 wurde nicht gelesen.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; has no IPv4 address, so the PC cannot reach the device %2 through it: give the PC an address in the device&apos;s subnet, or choose the interface the device is connected to. The device was not read.</source>
        <translation>&quot;%1&quot; hat keine IPv4-Adresse, daher erreicht der PC das Gerät %2 darüber nicht: Geben Sie dem PC eine Adresse im Subnetz des Geräts oder wählen Sie die Schnittstelle, an die das Gerät angeschlossen ist. Das Gerät wurde nicht gelesen.</translation>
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
        <source>Reconfiguration succeded - New IP parameters active after reboot</source>
        <translation>Neukonfiguration erfolgreich - neue IP-Parameter nach dem Neustart aktiv</translation>
    </message>
    <message>
        <source>The device&apos;s address is not known.</source>
        <translation>Die Adresse des Geräts ist nicht bekannt.</translation>
    </message>
    <message>
        <source>Reconfiguration failed: %1</source>
        <translation>Neukonfiguration fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>The PC could not be given an address in the device&apos;s subnet: nothing was written.</source>
        <translation>Der PC konnte keine Adresse im Subnetz des Geräts erhalten: Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>The PC could not be given an address in the device&apos;s subnet, so the device was not contacted: %1</source>
        <translation>Der PC konnte keine Adresse im Subnetz des Geräts erhalten, daher wurde das Gerät nicht angesprochen: %1</translation>
    </message>
</context>
<context>
    <name>SensorWindow</name>
    <message>
        <source>Configuration</source>
        <comment>Device configuration window title</comment>
        <translation>Gerätekonfiguration</translation>
    </message>
    <message>
        <source>not read</source>
        <translation>nicht gelesen</translation>
    </message>
    <message>
        <source>Subnet mask and gateway not read: %1</source>
        <translation>Subnetzmaske und Gateway nicht gelesen: %1</translation>
    </message>
    <message>
        <source>The device&apos;s subnet mask and gateway could not be read. Write subnet mask %1 and gateway %2 to the device?</source>
        <translation>Subnetzmaske und Gateway des Geräts konnten nicht gelesen werden. Subnetzmaske %1 und Gateway %2 auf das Gerät schreiben?</translation>
    </message>
    <message>
        <source>The device holds %1, mask %2, gateway %3.</source>
        <translation>Das Gerät hat %1, Maske %2, Gateway %3.</translation>
    </message>
    <message>
        <source>The fields show the planned parameters.</source>
        <translation>Die Felder zeigen die geplanten Parameter.</translation>
    </message>
    <message>
        <source>The fields show the parameters planned for %1.</source>
        <translation>Die Felder zeigen die für %1 geplanten Parameter.</translation>
    </message>
</context>
<context>
    <name>Tcpclient</name>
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
    <name>Verification</name>
    <message>
        <source>&quot;%1&quot; is not a MAC address: six pairs of hexadecimal digits separated by colons.</source>
        <translation>„%1“ ist keine MAC-Adresse: sechs Paare hexadezimaler Ziffern, durch Doppelpunkte getrennt.</translation>
    </message>
    <message>
        <source>Cannot verify the device %1: %2</source>
        <translation>Das Gerät %1 kann nicht geprüft werden: %2</translation>
    </message>
    <message>
        <source>Scanning started again to verify %1 after its reboot, please reboot the device</source>
        <translation>Suche erneut gestartet, um %1 nach seinem Neustart zu prüfen, bitte das Gerät neu starten</translation>
    </message>
    <message>
        <source>The device %1 cannot be verified after its reboot: no interface is chosen for the scan. Choose the interface, press SCAN and reboot the device.</source>
        <translation>Das Gerät %1 kann nach seinem Neustart nicht geprüft werden: Für die Suche ist keine Schnittstelle gewählt. Schnittstelle wählen, SUCHEN drücken und das Gerät neu starten.</translation>
    </message>
    <message>
        <source>the device announced %1</source>
        <translation>das Gerät meldete sich mit %1</translation>
    </message>
    <message>
        <source>the device could not be read</source>
        <translation>das Gerät konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>not verified: %1</source>
        <translation>nicht geprüft: %1</translation>
    </message>
    <message>
        <source>the device reports %1 %2 %3</source>
        <translation>das Gerät meldet %1 %2 %3</translation>
    </message>
    <message>
        <source>The verification of %1 could not be recorded in its file %2.verify in the working folder.</source>
        <translation>Die Prüfung von %1 konnte nicht in seiner Datei %2.verify im Arbeitsordner festgehalten werden.</translation>
    </message>
    <message>
        <source>mismatch: %1</source>
        <translation>Abweichung: %1</translation>
    </message>
    <message>
        <source>The new parameters of %1 are not verified: %2 before the device announced itself after its reboot.</source>
        <translation>Die neuen Parameter von %1 sind nicht geprüft: %2, bevor sich das Gerät nach seinem Neustart meldete.</translation>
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
    <message>
        <source>The network interface is no longer in the capture program&apos;s list of interfaces (was its adapter unplugged?).</source>
        <translation>Die Netzwerkschnittstelle steht nicht mehr in der Schnittstellenliste des Mitschnittprogramms (wurde ihr Adapter abgezogen?).</translation>
    </message>
</context>
<context>
    <name>WorkingFolder</name>
    <message>
        <source>Miralto cannot work in its folder %1: it cannot be made or entered.</source>
        <translation>Miralto kann nicht in seinem Ordner %1 arbeiten: Er kann nicht angelegt oder geöffnet werden.</translation>
    </message>
    <message>
        <source>Miralto cannot write in its folder %1.</source>
        <translation>Miralto kann nicht in seinen Ordner %1 schreiben.</translation>
    </message>
</context>
<context>
    <name>WorkingFolderLock</name>
    <message>
        <source>Miralto cannot create its lock file %1 in the folder %2, so it cannot make sure that no other Miralto works there. Start it from a folder you may write to.</source>
        <translation>Miralto kann seine Sperrdatei %1 im Ordner %2 nicht anlegen und daher nicht sicherstellen, dass dort kein anderes Miralto arbeitet. Starten Sie es aus einem Ordner, in den Sie schreiben dürfen.</translation>
    </message>
    <message>
        <source>Another Miralto (%1, process %2) is already working in the folder %3.</source>
        <translation>Ein anderes Miralto (%1, Prozess %2) arbeitet bereits im Ordner %3.</translation>
    </message>
    <message>
        <source>Another Miralto is already working in the folder %1.</source>
        <translation>Ein anderes Miralto arbeitet bereits im Ordner %1.</translation>
    </message>
    <message>
        <source>Two at once would remove each other&apos;s temporary address: close the other Miralto or miralto-cli, or start this one from another folder.</source>
        <translation>Zwei zugleich würden einander die vorübergehende Adresse wegnehmen: Schließen Sie das andere Miralto oder miralto-cli, oder starten Sie dieses aus einem anderen Ordner.</translation>
    </message>
    <message>
        <source>The working folder %1 cannot be written by this user: Miralto can neither remove the lock file %2 found there nor write its own files. Start it from a folder you may write to.</source>
        <translation>Der Arbeitsordner %1 ist für diesen Benutzer nicht beschreibbar: Miralto kann weder die dort gefundene Sperrdatei %2 entfernen noch seine eigenen Dateien schreiben. Bitte Miralto aus einem Ordner starten, in den Sie schreiben dürfen.</translation>
    </message>
</context>
</TS>
