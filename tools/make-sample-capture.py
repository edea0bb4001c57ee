#!/usr/bin/env python3
"""Writes examples/Pelkor.xkt: a small capture of a terminal session with a control unit.

The text is Windows-1250 with CR LF line ends and a DOS end-of-file byte (0x1A), as the
terminal program saved it. With the default settings it holds four register listings
("CALL - REGISTER" in columns 21-35, ended by a "/" in column 4), three NV RAM dumps
(a "UE-" line, hex lines, an "END" line) and one NV RAM text listing ("SYS" in columns
18-20, ended by a "/" in column 4), with session noise in between, some of it nearly
matching a marker. The output is the same on every run.

Usage: make-sample-capture.py [output]   (default: examples/Pelkor.xkt beside this folder)
"""

import os
import sys

REGISTER_LISTINGS = 4
NVRAM_DUMPS = 3


class Lcg:
    """A small fixed generator, so the bytes never depend on the Python version."""

    def __init__(self, seed):
        self.state = seed

    def next(self, bound):
        self.state = (self.state * 1103515245 + 12345) % (1 << 31)
        return (self.state >> 8) % bound

    def pick(self, items):
        return items[self.next(len(items))]


REGISTERS = [
    ("STAV", "stavový registr jednotky"),
    ("RIZENI", "řídicí slovo"),
    ("CITAC_A", "čítač impulsů A"),
    ("CITAC_B", "čítač impulsů B"),
    ("TEPLOTA", "teplota chladiče [°C]"),
    ("NAPETI", "napětí sběrnice [0,1 V]"),
    ("PROUD", "proud motoru [mA]"),
    ("CHYBA", "kód poslední chyby"),
    ("MASKA_PRER", "maska přerušení"),
    ("ADR_JEDN", "adresa jednotky na lince"),
    ("RYCHLOST", "přenosová rychlost (kód)"),
    ("ZPOZDENI", "zpoždění odpovědi [ms]"),
    ("VSTUPY", "stav binárních vstupů"),
    ("VYSTUPY", "stav binárních výstupů"),
    ("REZIM", "pracovní režim"),
    ("VERZE", "verze firmware"),
]

PARAMETERS = [
    ("Jazyk obsluhy", "CZ"),
    ("Adresa jednotky", "01"),
    ("Přenosová rychlost", "9600"),
    ("Parita", "žádná"),
    ("Počet stop bitů", "1"),
    ("Mez teploty", "85 °C"),
    ("Mez proudu", "2500 mA"),
    ("Doba náběhu", "1,5 s"),
    ("Doběh motoru", "3,0 s"),
    ("Režim po zapnutí", "automatický"),
    ("Heslo servisu", "****"),
    ("Výrobní číslo", "PK-2001-0347"),
    ("Datum kalibrace", "12.02.2001"),
    ("Kalibroval", "Šťastný"),
    ("Počítadlo provozu", "01742 h"),
    ("Poslední porucha", "přehřátí (E07)"),
    ("Stav paměti", "v pořádku"),
    ("Kontrolní součet", "5A3Ch"),
]

MESSAGES = [
    "Spojení navázáno.",
    "Čekám na odpověď jednotky...",
    "Chyba CRC, opakuji přenos (pokus 2)",
    "Jednotka hlásí: připraven",
    "Příkaz CALL - REGISTER přijat, čekám na data",  # the marker, not in columns 21-35
    "Nastavení linky: END=CR, ECHO=vyp",
    "Odpojeno od linky, znovu připojuji.",
    "Obsluha: kontrola zapojení svorkovnice X2",
]

# Lines the terminal wrote without a time stamp; several nearly match a marker.
RAW_LINES = [
    "",
    "   / přerušeno obsluhou",  # a "/" in column 4 while no section is open
    "ue-nvram: příkaz nepodporován v tomto režimu",  # the NV RAM marker in small letters
    "END předchozí relace",  # an NV RAM stop line while no dump is open
    "  UE-NVRAM  (odsazeno, nejde o výpis)",
]


def clock(seconds):
    return "%02d:%02d:%02d" % (8 + seconds // 3600, seconds // 60 % 60, seconds % 60)


class Capture:
    def __init__(self):
        self.lines = []
        self.rnd = Lcg(20010314)
        self.seconds = 15 * 60 + 22

    def tick(self):
        self.seconds += 1 + self.rnd.next(40)
        return clock(self.seconds)

    def add(self, line):
        self.lines.append(line)

    def noise(self, count):
        for _ in range(count):
            kind = self.rnd.next(5)
            t = self.tick()
            if kind == 0:
                data = " ".join("%02X" % self.rnd.next(256) for _ in range(1 + self.rnd.next(6)))
                self.add("%s  TX> %s 0D" % (t, data))
            elif kind == 1:
                self.add("%s  RX< %s" % (t, self.rnd.pick(["06", "15", "06 30", "06 31 0D"])))
            elif kind == 4:
                self.add(self.rnd.pick(RAW_LINES))
            else:
                self.add("%s  %s" % (t, self.rnd.pick(MESSAGES)))

    def header(self):
        self.add("PELKOR XKT  záznam komunikace s řídicí jednotkou")
        self.add("Program: XKT terminál 2.31      Port: COM1  9600 Bd  8N1")
        self.add("Datum: 14.03.2001  Čas: 08:15:22")
        self.add("Obsluha: Ing. Dvořák, zkušebna č. 3")
        self.add("=" * 62)
        self.add("")

    def register_listing(self, unit):
        # 20 characters before the marker, so it stands in columns 21-35.
        prefix = "%s  JEDN %02d   " % (self.tick(), unit)
        assert len(prefix) == 20
        self.add(prefix + "CALL - REGISTER  výpis registrů")
        count = 8 + self.rnd.next(len(REGISTERS) - 7)
        for number, (name, description) in enumerate(REGISTERS[:count], 1):
            self.add("  R%03d  %-12s = %04Xh  %s" % (number, name, self.rnd.next(65536), description))
        self.add("---/ konec výpisu registrů (%d reg.)" % count)

    def nvram_dump(self, block):
        rows = 12 + self.rnd.next(10)
        start = block * 0x200
        self.add("UE-NVRAM  blok %d  adresa %04X-%04X" % (block, start, start + rows * 16 - 1))
        checksum = 0
        for row in range(rows):
            data = [self.rnd.next(256) for _ in range(16)]
            checksum = (checksum + sum(data)) & 0xFFFF
            text = "".join(chr(b) if 0x20 <= b < 0x7F else "." for b in data)
            self.add("%04X: %s  %s" % (start + row * 16, " ".join("%02X" % b for b in data), text))
        self.add("END  blok %d  kontrolní součet %04Xh" % (block, checksum))

    def nvram_text_listing(self):
        # 17 characters before the marker, so it stands in columns 18-20.
        prefix = "%s NVRAM   " % self.tick()
        assert len(prefix) == 17
        self.add(prefix + "SYS - parametry systému")
        for number, (name, value) in enumerate(PARAMETERS, 1):
            self.add("  P%02d  %s %s %s" % (number, name, "." * (24 - len(name)), value))
        self.add("---/ konec textového výpisu")

    def build(self):
        self.header()
        self.noise(12)
        for unit in range(1, REGISTER_LISTINGS + 1):
            self.register_listing(unit)
            self.noise(10 + self.rnd.next(10))
            if unit <= NVRAM_DUMPS:
                self.nvram_dump(unit - 1)
                self.noise(8 + self.rnd.next(8))
            if unit == 2:
                self.nvram_text_listing()
                self.noise(8)
        self.add("%s  Konec relace." % self.tick())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples", "Pelkor.xkt")
    capture = Capture()
    capture.build()
    data = "".join(line + "\r\n" for line in capture.lines).encode("cp1250") + b"\x1a"
    with open(target, "wb") as out:
        out.write(data)
    print("%s: %d lines, %d bytes" % (os.path.normpath(target), len(capture.lines), len(data)))


if __name__ == "__main__":
    main()
