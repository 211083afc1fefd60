#!/usr/bin/env python3
"""The lab view's pages in a real browser (headless Chromium driven through WebDriver),
against two real stations, each with its own bench simulator and embedded database: the
bench page loads without console errors and follows the bench, its trend chart holds the
records, its lifetime table shows forecasts, and the lab page shows both stations.

Run by ctest (label "browser"): test_lab_pages.py --build <build folder> --source <source>.
"""
import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

ARGS = None
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(condition, timeout, step=0.1):
    """The condition's first true value within `timeout` seconds, else None."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            value = condition()
        except Exception:  # the page may be between two renders
            value = None
        if value:
            return value
        time.sleep(step)
    return None


def control(port, instruction):
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.sendall((instruction + "\n").encode())
        return s.recv(4096).decode(errors="replace")


class Station:
    """A station program in a folder of its own with its simulator on loopback."""

    def __init__(self, root, name, lab_ports, index, running_test):
        self.folder = os.path.join(root, name.replace(" ", "_"))
        self.sim_port = free_port()
        self.control_port = free_port()
        self.lab_port = lab_ports[index]
        os.makedirs(os.path.join(self.folder, "Config"))
        os.makedirs(os.path.join(self.folder, "lock"))
        stations = ",".join("http://127.0.0.1:%d" % p for p in lab_ports)
        with open(os.path.join(self.folder, "Config", "MERIDANT.INI"), "w", newline="",
                  encoding="cp1252") as ini:
            ini.write("[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=%d\r\nTimeout=5000\r\n"
                      "[Programm]\r\nShowMaximized=nein\r\n"
                      "[Laboransicht]\r\nPort=%d\r\nName=%s\r\nStationen=%s\r\n"
                      % (self.sim_port, self.lab_port, name, stations))
        sim_args = ["--port", str(self.sim_port), "--control-port", str(self.control_port)]
        if running_test:
            key = self.write_order()
            # Devices age within about a minute of wall time (forecasts first, failures later),
            # at a record pace the station keeps up with.
            sim_args += ["--start-test", str(key), "--start-positions", "12", "--speed", "2000",
                         "--record-every", "200", "--life-eta", "60000", "--life-beta", "4",
                         "--noise", "0.2"]
        self.sim = subprocess.Popen([os.path.join(ARGS.build, "sim", "prx412-sim")] + sim_args,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                   FIREBIRD_LOCK=os.path.join(self.folder, "lock"), XDG_RUNTIME_DIR=self.folder)
        self.log = open(os.path.join(self.folder, "station.log"), "w+")
        self.process = subprocess.Popen([os.path.join(ARGS.build, "src", "app", "prx412")],
                                        cwd=self.folder, env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.url = "http://127.0.0.1:%d" % self.lab_port

    def write_order(self):
        """An order in the station's new database that the simulator runs from its start."""
        data = os.path.join(self.folder, "Data")
        os.makedirs(data)
        db = os.path.join(data, "DB412PRX.FDB")
        env = dict(os.environ, FIREBIRD_LOCK=os.path.join(self.folder, "lock"))
        create = ("SET SQL DIALECT 3;\nCREATE DATABASE '%s' USER 'SYSDBA' PAGE_SIZE 8192 "
                  "DEFAULT CHARACTER SET WIN1252;\n" % db)
        subprocess.run(["isql-fb", "-q"], input=create.encode(), env=env, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["isql-fb", "-q", "-user", "SYSDBA", "-i",
                        os.path.join(ARGS.source, "db", "schema.sql"), db], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        occupied = "1" * 12 + "0" * 24
        sql = ("INSERT INTO AUFTRAEGE (AUFTRAGKEY, VERSUCHSNR, BAUTEILTYP, BEDIENER, "
               "AENDERUNGSSTAND, BAUTEILART, REGELUNG, BELEGUNG, BELEGUNG_AKTUELL, "
               "GESAMTZYKLUSANZAHL, LASTSTROM1, LASTSTROM2, LASTSTROM3, LASTDAUER_S1, "
               "LASTDAUER_S2, LASTDAUER_S3, LASTPAUSE1, LASTPAUSE2, LASTPAUSE3, VERSUCHSSTATUS, "
               "ANZAHLDATENSAETZE, ANZAHLZYKLENBISHER, GATESPANNUNG, KUEHLTEMPERATUR_S1, "
               "KUEHLTEMPERATUR_S2, KUEHLTEMPERATUR_S3, MESSSTROM) VALUES (7, 'LAB-7', "
               "'IGBT-Modul', 'Test', CURRENT_TIMESTAMP, 2, 'A', '%s', '%s', 1000000, 150, 150, "
               "150, 1, 1, 1, 2, 2, 2, 0, 0, 0, 15000, 25, 25, 25, 100);\nCOMMIT;\n"
               % (occupied, occupied))
        subprocess.run(["isql-fb", "-q", "-user", "SYSDBA", db], input=sql.encode(), env=env,
                       check=True, stdout=subprocess.DEVNULL)
        return 7

    def wait_until_serving(self):
        def serving():
            self.log.seek(0)
            return "Laboransicht: http://127.0.0.1:%d/" % self.lab_port in self.log.read()
        if not wait_for(serving, 90, 0.2):
            self.log.seek(0)
            raise RuntimeError("station did not start its lab view:\n" + self.log.read())

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.sim.terminate()
        self.sim.wait(10)
        self.log.close()


class LabPages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="prx-browser-")
        lab_ports = [free_port(), free_port()]
        cls.a = Station(cls.root, "Station A", lab_ports, 0, running_test=True)
        cls.b = Station(cls.root, "Station B", lab_ports, 1, running_test=False)
        cls.a.wait_until_serving()
        cls.b.wait_until_serving()
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for arg in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                    "--disable-gpu", "--window-size=1400,1800", "--no-first-run"):
            options.add_argument(arg)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        cls.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        cls.shots = os.path.join(ARGS.build, "browser-screenshots")
        os.makedirs(cls.shots, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.a.stop()
        cls.b.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def text(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css).text

    def open_bench(self):
        self.driver.get(self.a.url + "/")
        self.assertTrue(wait_for(lambda: len(self.driver.find_elements(
            By.CSS_SELECTOR, "#grid .cell")) == 36, 20), "the position grid did not fill")

    def test_1_bench_page_loads_without_console_errors(self):
        self.open_bench()
        self.assertTrue(wait_for(lambda: self.text("#test-number") == "LAB-7", 20))
        self.assertIn(self.text("#operating-mode"), ("Dauerversuch", "Vorlauf", "Inaktiv"))
        occupied = [c.get_attribute("data-position") for c in self.driver.find_elements(
            By.CSS_SELECTOR, "#grid .cell:not(.empty)")]
        self.assertEqual(occupied, [str(p) for p in range(1, 13)])
        severe = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(severe, [])

    # Last: a plant fault ends the simulator's test run.
    def test_5_status_change_on_the_bench_shows(self):
        self.open_bench()
        self.assertTrue(wait_for(lambda: self.text("#plant-status") not in ("", "–"), 20))
        # Clients that stall beside the page: a live-update stream nobody reads, and a
        # request head that never ends. Neither holds up the station or the page.
        stalled = socket.socket()
        stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        stalled.connect(("127.0.0.1", self.a.lab_port))
        stalled.sendall(b"GET /api/stream HTTP/1.1\r\n\r\n")
        unfinished = socket.create_connection(("127.0.0.1", self.a.lab_port))
        unfinished.sendall(b"GET /api/status HTTP/1.1\r\nX-Slow: ")
        self.addCleanup(stalled.close)
        self.addCleanup(unfinished.close)
        start = time.monotonic()
        self.assertTrue(control(self.a.control_port, "fail 124").startswith("ok"))
        shown = wait_for(lambda: "Störung" in self.text("#plant-status"), 15, 0.05)
        seconds = time.monotonic() - start
        # The fault's text, read while the fault stands (the plant recovers next).
        error = wait_for(lambda: "Kühlsystem" in self.text("#error"), 10, 0.05)
        control(self.a.control_port, "recover")
        self.assertTrue(shown, "the fault did not show")
        self.assertTrue(error, "the fault's text did not show: " + self.text("#error"))
        print("status change shown after %.2f s" % seconds, file=sys.stderr)
        self.assertTrue(wait_for(lambda: any("Störung" in li.text for li in
                                             self.driver.find_elements(By.CSS_SELECTOR,
                                                                       "#events li")), 15))

    def test_2_trend_chart_holds_the_records(self):
        self.open_bench()
        trend = lambda: self.driver.find_element(By.ID, "trend")
        self.assertTrue(wait_for(lambda: int(trend().get_attribute("data-records")) > 0, 30))
        first = int(trend().get_attribute("data-records"))
        self.assertEqual(trend().get_attribute("data-series"), "12")
        self.assertLessEqual(int(trend().get_attribute("data-max-series-points")), 2000)
        # uPlot drew a line for each position.
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR,
                                                       "#trend .u-legend .u-series")), 13)
        # The chart follows the records that keep arriving.
        self.assertTrue(wait_for(lambda: int(trend().get_attribute("data-records")) > first, 30))
        self.driver.save_screenshot(os.path.join(self.shots, "bench.png"))

    def test_3_lifetime_table_shows_forecasts(self):
        self.open_bench()
        forecast = lambda: [td.text for td in self.driver.find_elements(
            By.CSS_SELECTOR, "#lifetime td.forecast") if re.match(r"\d", td.text)]
        found = wait_for(forecast, 120, 0.5)
        self.assertTrue(found, "no forecast in the lifetime table")
        # The forecast with its interval, or with the reason it has none yet (too few
        # failures of its criterion).
        self.assertRegex(found[0],
                         r"^[\d ]+ \((\d+ %: [\d ]+ … ([\d ]+|offen)|Bereich ab \d+ [^()]+)\)$")
        self.driver.save_screenshot(os.path.join(self.shots, "bench-lifetime.png"))

    def test_4_lab_page_shows_both_stations(self):
        self.driver.get(self.a.url + "/lab")
        ok = lambda: [t for t in self.driver.find_elements(By.CSS_SELECTOR, ".station-tile")
                      if t.get_attribute("data-ok") == "1"]
        self.assertTrue(wait_for(lambda: len(ok()) == 2, 20), "not both stations shown")
        names = sorted(t.find_element(By.CSS_SELECTOR, ".name").text for t in ok())
        self.assertEqual(names, ["Station A", "Station B"])
        self.driver.save_screenshot(os.path.join(self.shots, "lab.png"))
        severe = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(severe, [])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
