-- Test data store of the PRX412 station: test orders, their measurement and event
-- records, the order key generator and the two insert procedures the station calls.
-- Run by the station when it creates a new database; statements end with ";" except
-- inside SET TERM blocks. The bond wire data of the orders (table AUFTRAEGE_BONDDRAHT) are
-- not created here: the station adds that table to every database it opens that lacks it,
-- new or old, in src/store/BondWireRows.cpp.

-- One row per test order. AUFTRAGKEY comes from GEN_AUFTRAGKEY; the per-position columns
-- hold packed texts (36 occupancy characters, ";"-lists of channels and gate voltages).
CREATE TABLE AUFTRAEGE (
  AUFTRAGKEY                INTEGER NOT NULL,
  VERSUCHSNR                VARCHAR(40),
  BAUTEILTYP                VARCHAR(40),
  AENDERUNGSSTAND           TIMESTAMP,
  DATENPFAD                 VARCHAR(80),
  KOMMENTAR                 VARCHAR(4000),
  BEDIENER                  VARCHAR(40),
  BAUTEILART                SMALLINT,
  RTH_BERECHNUNG            SMALLINT,
  GESAMTZYKLUSANZAHL        INTEGER,
  REGELUNG                  VARCHAR(1),
  BELEGUNG                  VARCHAR(36),
  BELEGUNG_AKTUELL          VARCHAR(36),
  TEMPZUORDNUNG             VARCHAR(144),
  WASSERKUEHLUNG            SMALLINT,
  BELASTUNG_OHNEKUEHLUNG    SMALLINT,
  KUEHLTEMPERATUR_S1        DOUBLE PRECISION,
  KUEHLTEMPERATUR_S2        DOUBLE PRECISION,
  KUEHLTEMPERATUR_S3        DOUBLE PRECISION,
  LASTSTROM1                DOUBLE PRECISION,
  MESSSTROM                 DOUBLE PRECISION,
  GATESPANNUNG              DOUBLE PRECISION,
  GATESPANNUNGEN_BT         VARCHAR(360),
  MASTER_BT                 SMALLINT,
  GATESPANNUNG_MIN          DOUBLE PRECISION,
  GATESPANNUNG_MAX          DOUBLE PRECISION,
  GATESPANNUNGREGELGROESSE  DOUBLE PRECISION,
  GATESPANNUNG_OFF          DOUBLE PRECISION,
  MESSPUNKT_MANFANG         INTEGER,
  MESSPUNKT_LANFANG         INTEGER,
  LASTDAUER_S1              DOUBLE PRECISION,
  LASTDAUER_S2              DOUBLE PRECISION,
  LASTDAUER_S3              DOUBLE PRECISION,
  GRENZEN_AKTIV             SMALLINT,
  DELTA_I_OT                DOUBLE PRECISION,
  TC_OT                     DOUBLE PRECISION,
  IGATE_OT                  DOUBLE PRECISION,
  VGATE_OT                  DOUBLE PRECISION,
  VGATE_UT                  DOUBLE PRECISION,
  VFANSTIEG_PROZ_OT         DOUBLE PRECISION,
  RTH_ANSTIEG_PROZ_OT       DOUBLE PRECISION,
  DELTA_TVM_OT              DOUBLE PRECISION,
  DELTA_TVM_KONTROLLE       SMALLINT,
  DELTA_TVM_EPSILON         DOUBLE PRECISION,
  DURCHFLUSSKONTROLLE       SMALLINT,
  DURCHFLUSS_UT             DOUBLE PRECISION,
  DURCHFLUSS_OT             DOUBLE PRECISION,
  DURCHFLUSS_OT_TEIL        DOUBLE PRECISION,
  DURCHFLUSS_UT_TEIL        DOUBLE PRECISION,
  VERSUCHSSTART             TIMESTAMP,
  VERSUCHSSTATUS            SMALLINT,
  VERSUCHSSTATUSTEXT        VARCHAR(40),
  ANZAHLDATENSAETZE         INTEGER,
  ANZAHLZYKLENBISHER        INTEGER,
  ZUHEIZEN                  SMALLINT,
  ZUHEIZEN_01_06            DOUBLE PRECISION,
  ZUHEIZEN_11_16            DOUBLE PRECISION,
  ZUHEIZEN_21_26            DOUBLE PRECISION,
  TEMPDIODEN_VERWENDEN      SMALLINT,
  LASTSTROM2                DOUBLE PRECISION,
  LASTSTROM3                DOUBLE PRECISION,
  LASTPAUSE1                DOUBLE PRECISION,
  LASTPAUSE2                DOUBLE PRECISION,
  LASTPAUSE3                DOUBLE PRECISION,
  CONSTRAINT PK_AUFTRAEGE PRIMARY KEY (AUFTRAGKEY)
);

CREATE SEQUENCE GEN_AUFTRAGKEY;

-- One row per stored cycle or event record. AUFTRAGKEY is an INTEGER like the order key
-- itself: a SMALLINT would refuse every order key above 32767.
CREATE TABLE MESSDATEN (
  AUFTRAGKEY                INTEGER,
  ZEITPUNKT                 TIMESTAMP,
  ZYKLUSNR                  INTEGER,
  STRANG                    SMALLINT,
  BAUTEILNR                 SMALLINT,
  EREIGNIS                  SMALLINT,
  EREIGNISTEXT              VARCHAR(80),
  SUMMENSTROM               DOUBLE PRECISION,
  SPANNUNG                  DOUBLE PRECISION,
  VORLAUFTEMPERATUR         DOUBLE PRECISION,
  RUECKLAUFTEMPERATUR       DOUBLE PRECISION,
  WASSERTEMPERATUR          DOUBLE PRECISION,
  TEMP_MAX_A                DOUBLE PRECISION,
  TEMP_MIN_A                DOUBLE PRECISION,
  TEMP_MAX_B                DOUBLE PRECISION,
  TEMP_MIN_B                DOUBLE PRECISION,
  TEMP_MAXKK                DOUBLE PRECISION,
  TEMP_MINKK                DOUBLE PRECISION,
  VF_ANFANG                 DOUBLE PRECISION,
  VF_ENDE                   DOUBLE PRECISION,
  VM_ANFANG                 DOUBLE PRECISION,
  VM_ENDE                   DOUBLE PRECISION,
  TVM_ANFANG                DOUBLE PRECISION,
  TVM_ENDE                  DOUBLE PRECISION,
  DELTA_TVM                 DOUBLE PRECISION,
  IG                        DOUBLE PRECISION,
  VG                        DOUBLE PRECISION,
  FUNKTION                  SMALLINT,
  RTH_A                     DOUBLE PRECISION,
  RTH_B                     DOUBLE PRECISION,
  DURCHFLUSS_BAUTEIL        DOUBLE PRECISION,
  DURCHFLUSS_STRANG         DOUBLE PRECISION
);

-- Every read of an order's records asks "where AUFTRAGKEY = ... order by ZEITPUNKT".
CREATE INDEX IX_MESSDATEN_AUFTRAG_ZEIT ON MESSDATEN (AUFTRAGKEY, ZEITPUNKT);
-- The lab view's trends read a range of an order's cycles, and its last cycle, without a
-- pass over all the order's records.
CREATE DESCENDING INDEX IX_MESSDATEN_AUFTRAG_ZYKLUS ON MESSDATEN (AUFTRAGKEY, ZYKLUSNR);

SET TERM ^ ;

-- A measurement record: one row, EREIGNIS from PEREIGNISNR, every other column from the
-- parameter of the same name.
CREATE PROCEDURE INS_MESSDATENSATZ (
  PAUFTRAGKEY            INTEGER,
  PZYKLUSNR              INTEGER,
  PZEITPUNKT             TIMESTAMP,
  PEREIGNISNR            SMALLINT,
  PEREIGNISTEXT          VARCHAR(80),
  PSTRANG                SMALLINT,
  PBAUTEILNR             SMALLINT,
  PTEMP_MAX_A            DOUBLE PRECISION,
  PTEMP_MIN_A            DOUBLE PRECISION,
  PTEMP_MAX_B            DOUBLE PRECISION,
  PTEMP_MIN_B            DOUBLE PRECISION,
  PTEMP_MAXKK            DOUBLE PRECISION,
  PTEMP_MINKK            DOUBLE PRECISION,
  PVF_ANFANG             DOUBLE PRECISION,
  PVF_ENDE               DOUBLE PRECISION,
  PVM_ANFANG             DOUBLE PRECISION,
  PVM_ENDE               DOUBLE PRECISION,
  PTVM_ANFANG            DOUBLE PRECISION,
  PTVM_ENDE              DOUBLE PRECISION,
  PDELTA_TVM             DOUBLE PRECISION,
  PIG                    DOUBLE PRECISION,
  PVG                    DOUBLE PRECISION,
  PFUNKTION              SMALLINT,
  PSUMMENSTROM           DOUBLE PRECISION,
  PVORLAUFTEMPERATUR     DOUBLE PRECISION,
  PRUECKLAUFTEMPERATUR   DOUBLE PRECISION,
  PWassertemperatur      DOUBLE PRECISION,
  PRTH_A                 DOUBLE PRECISION,
  PRTH_B                 DOUBLE PRECISION,
  PDURCHFLUSS_Bauteil    DOUBLE PRECISION,
  PDurchFluss_Strang     DOUBLE PRECISION,
  PSPANNUNG              DOUBLE PRECISION
)
AS
BEGIN
  INSERT INTO MESSDATEN (
    AUFTRAGKEY,
    ZYKLUSNR,
    ZEITPUNKT,
    EREIGNIS,
    EREIGNISTEXT,
    STRANG,
    BAUTEILNR,
    TEMP_MAX_A,
    TEMP_MIN_A,
    TEMP_MAX_B,
    TEMP_MIN_B,
    TEMP_MAXKK,
    TEMP_MINKK,
    VF_ANFANG,
    VF_ENDE,
    VM_ANFANG,
    VM_ENDE,
    TVM_ANFANG,
    TVM_ENDE,
    DELTA_TVM,
    IG,
    VG,
    FUNKTION,
    SUMMENSTROM,
    VORLAUFTEMPERATUR,
    RUECKLAUFTEMPERATUR,
    WASSERTEMPERATUR,
    RTH_A,
    RTH_B,
    DURCHFLUSS_BAUTEIL,
    DURCHFLUSS_STRANG,
    SPANNUNG
  ) VALUES (
    :PAUFTRAGKEY,
    :PZYKLUSNR,
    :PZEITPUNKT,
    :PEREIGNISNR,
    :PEREIGNISTEXT,
    :PSTRANG,
    :PBAUTEILNR,
    :PTEMP_MAX_A,
    :PTEMP_MIN_A,
    :PTEMP_MAX_B,
    :PTEMP_MIN_B,
    :PTEMP_MAXKK,
    :PTEMP_MINKK,
    :PVF_ANFANG,
    :PVF_ENDE,
    :PVM_ANFANG,
    :PVM_ENDE,
    :PTVM_ANFANG,
    :PTVM_ENDE,
    :PDELTA_TVM,
    :PIG,
    :PVG,
    :PFUNKTION,
    :PSUMMENSTROM,
    :PVORLAUFTEMPERATUR,
    :PRUECKLAUFTEMPERATUR,
    :PWassertemperatur,
    :PRTH_A,
    :PRTH_B,
    :PDURCHFLUSS_Bauteil,
    :PDurchFluss_Strang,
    :PSPANNUNG
  );
END^

-- An event record: key, cycle, time, event number and text, string and position.
CREATE PROCEDURE INS_EREIGNIS (
  PAUFTRAGKEY            INTEGER,
  PZYKLUSNR              INTEGER,
  PZEITPUNKT             TIMESTAMP,
  PEREIGNISNR            SMALLINT,
  PEREIGNISTEXT          VARCHAR(80),
  PSTRANG                SMALLINT,
  PBAUTEILNR             SMALLINT
)
AS
BEGIN
  INSERT INTO MESSDATEN (
    AUFTRAGKEY,
    ZYKLUSNR,
    ZEITPUNKT,
    EREIGNIS,
    EREIGNISTEXT,
    STRANG,
    BAUTEILNR
  ) VALUES (
    :PAUFTRAGKEY,
    :PZYKLUSNR,
    :PZEITPUNKT,
    :PEREIGNISNR,
    :PEREIGNISTEXT,
    :PSTRANG,
    :PBAUTEILNR
  );
END^

SET TERM ; ^
