// Codes understood by their format: GS1 element strings split and checked against the AI table,
// dates and check digits, the template and the human-readable form, symbology identifiers; and
// the step in its place, after decoding and before the cleaning and the rules.
#include "delivery/code_format.h"
#include "delivery/code_log.h"
#include "delivery/code_plan.h"
#include "delivery/gs1.h"
#include "delivery/weight.h"

#include <QTest>

namespace
{
// A one-character string, so that test codes can be joined around it with +. In these codes it
// ends a field of varying length, and in one case it stands at the front for a leading FNC1.
const QString GS = QString(QChar(gs1::kGs));
// Flattens the parsed fields to "ai=value ai=value" in the order found, so one comparison covers
// order, AIs and values together. No fields give an empty string.
QString fieldsOf(const gs1::Parsed& p)
{
    QStringList out;
    for (const gs1::Field& f : p.fields)
        out << QStringLiteral("%1=%2").arg(f.ai, f.value);
    return out.join(QLatin1Char(' '));
}
} // namespace

// QTest runs every private slot as a test, except the ones ending in _data: those fill the table
// for the slot of the same name, which then runs once per row. Columns are fetched by name, so a
// column name here must match its QFETCH or QTEST exactly.
class FormatsTest : public QObject
{
    Q_OBJECT

private slots:
    // The table as GS1 gives it: fixed and varying lengths, AIs of two to four digits, ranges.
    void theTable_data()
    {
        QTest::addColumn<QString>("ai");
        QTest::addColumn<QString>("title");
        QTest::newRow("SSCC") << "00"
                              << "SSCC";
        QTest::newRow("GTIN") << "01"
                              << "GTIN";
        QTest::newRow("lot") << "10"
                             << "BATCH/LOT";
        QTest::newRow("expiry") << "17"
                                << "USE BY or EXPIRY";
        // The fourth digit is part of the AI and gives the number of decimals, so 3100 to 3105
        // share one title and 3106 falls outside.
        QTest::newRow("a range, its first") << "3100"
                                            << "NET WEIGHT (kg)";
        QTest::newRow("a range, its last") << "3105"
                                           << "NET WEIGHT (kg)";
        // An empty title is how the table answers for an AI it does not have.
        QTest::newRow("out of the range") << "3106"
                                          << "";
        QTest::newRow("four digits") << "8003"
                                     << "GRAI";
        QTest::newRow("internal, a range of two digits") << "95"
                                                         << "INTERNAL";
        // Two digits that only begin longer AIs, such as 400, must not count as an AI themselves.
        QTest::newRow("not an AI") << "40"
                                   << "";
    }
    void theTable()
    {
        QFETCH(QString, ai);
        QFETCH(QString, title);
        QCOMPARE(gs1::title(ai), title);
    }

    // The specification's own examples and codes of our own, good and with each kind of fault.
    void elementStrings_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("faults");
        // GTIN and expiry have predefined lengths and the lot stands last, so no GS is needed
        // anywhere in this code.
        QTest::newRow("GTIN, expiry, lot") << "0109506000134352172012251"
                                              "0ABC123"
                                           << "01=09506000134352 17=201225 10=ABC123"
                                           << "";
        // A lot may run to 20 characters. Without the GS, "ABC123" and "17201225" would make a lot
        // of 14 characters, within the limit, and the expiry would vanish without any fault.
        QTest::newRow("lot before expiry needs its GS") << "010950600013435210ABC123" + GS + "17201225"
                                                        << "01=09506000134352 10=ABC123 17=201225"
                                                        << "";
        QTest::newRow("SSCC") << "00106141411234567897"
                              << "00=106141411234567897"
                              << "";
        // The value stays as the raw six digits. The last digit of 3103 says three decimals, so
        // 000125 stands for 0.125 kg, but splitting does not convert it.
        QTest::newRow("a weight with its decimals") << "01095060001343523103000125"
                                                    << "01=09506000134352 3103=000125"
                                                    << "";
        // Day 00 is accepted by the date check, unlike other impossible days such as 30 February
        // below.
        QTest::newRow("day 00: no day given") << "0109506000134352"
                                                 "17271200"
                                              << "01=09506000134352 17=271200"
                                              << "";
        QTest::newRow("a lot of 20, the most") << "10ABCDEFGHIJ0123456789"
                                               << "10=ABCDEFGHIJ0123456789"
                                               << "";
        // Weighting 0950600013435 by 3 and 1 from the right gives 78, and 2 is missing to reach
        // 80, so the last digit should be 2. The field is still returned beside its fault.
        QTest::newRow("bad check digit") << "0109506000134353"
                                         << "01=09506000134353"
                                         << "the check digit of (01) is 3, it should be 2";
        QTest::newRow("bad date") << "0109506000134352"
                                     "17201340"
                                  << "01=09506000134352 17=201340"
                                  << "(17) 201340 is not a date";
        // Month and day each look possible on their own here; only a check against the calendar
        // finds the fault.
        QTest::newRow("30 February") << "17270230"
                                     << "17=270230"
                                     << "(17) 270230 is not a date";
        // One character over the limit. The value is kept whole rather than cut at 20, since the
        // surplus may belong to a next field whose separator was lost.
        QTest::newRow("a lot of 21: GS missing")
            << "10ABCDEFGHIJ0123456789X"
            << "10=ABCDEFGHIJ0123456789X"
            << "(10) is longer than 20 characters: a GS may be missing after it";
        // Only the length is reported. A second fault, such as one about the check digit, would
        // show after "; " and fail the row.
        QTest::newRow("short GTIN") << "01123"
                                    << "01=123"
                                    << "(01) has 3 characters, it needs 14";
        // An unknown AI has no known length, so the rest cannot be split. The fields found before
        // it are kept.
        QTest::newRow("unknown AI") << "0109506000134352"
                                       "4712"
                                    << "01=09506000134352"
                                    << "no AI begins with 4712";
        QTest::newRow("a character not in set 82")
            << "10AB~C"
            << "10=AB~C"
            << "(10) holds \u201c~\u201d, which GS1 does not allow there";
        // The length of 14 is right, so the wrong character is the only fault expected; no check
        // digit is worked out from a value that is not all digits.
        QTest::newRow("letters in a number") << "0109506000I34352"
                                             << "01=09506000I34352"
                                             << "(01) holds \u201cI\u201d, which GS1 does not allow there";
        // The value of 426 has a fixed three digits, yet it is not among the AIs of predefined
        // length that may go without a separator. The parser can still split 276 from 10AB by the
        // length, so both fields come out along with the fault.
        QTest::newRow("a fixed AI that needs its GS") << "426276"
                                                         "10AB"
                                                      << "426=276 10=AB"
                                                      << "a GS should follow (426)";
    }
    void elementStrings()
    {
        QFETCH(QString, data);
        QFETCH(QString, fields);
        QFETCH(QString, faults);
        const gs1::Parsed p = gs1::parse(data);
        QCOMPARE(fieldsOf(p), fields);
        // Joining the list checks the number and order of the faults as well as their wording; a
        // good code must give an empty string.
        QCOMPARE(p.faults.join(QLatin1String("; ")), faults);
    }

    void checkDigits()
    {
        // GTIN-8, -12, -13, -14, SSCC, GLN: the same mod 10.
        for (const char* key : {"96385074", "036000291452", "4006381333931", "09506000134352",
                                "106141411234567897", "0614141000012"}) {
            const QString k = QString::fromLatin1(key);
            // The last digit is cut off, worked out again from the rest and compared. Weights
            // count from the right, which is why one function serves lengths from 8 to 18: 9638507
            // sums to 86, so its check digit is 4.
            QCOMPARE(gs1::checkDigit(k.left(k.size() - 1)), k.right(1).toInt());
        }
    }

    void dates_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("iso");
        // The day is passed in rather than taken from the clock, so the century chosen for a
        // two-digit year does not change as time goes by.
        const QDate now(2027, 1, 5);
        QTest::newRow("this century") << "271231" << now << "2027-12-31";
        // 76 read as 2076 lies 49 years after 2027 and stays in this century. In the next row 2078
        // would lie 51 years ahead, so 78 becomes 1978.
        QTest::newRow("49 years ahead") << "761231" << now << "2076-12-31";
        QTest::newRow("51 years ahead is the last century") << "780101" << now << "1978-01-01";
        // Without a day the result is only year and month; no day is made up.
        QTest::newRow("day 00") << "280200" << now << "2028-02";
        QTest::newRow("29 February of a leap year") << "280229" << now << "2028-02-29";
        // 2027 is not a leap year, so the date does not exist and the result is empty, as it is
        // for month 13.
        QTest::newRow("29 February of another") << "270229" << now << "";
        QTest::newRow("month 13") << "271301" << now << "";
        // The window also reaches forward over a century's end: seen from 2095, 05 is 2105, ten
        // years ahead, and not 2005, ninety years back.
        QTest::newRow("late in a century") << "050101" << QDate(2095, 6, 1) << "2105-01-01";
    }
    void dates()
    {
        QFETCH(QString, value);
        QFETCH(QDate, today);
        QFETCH(QString, iso);
        QCOMPARE(gs1::isoDate(value, today), iso);
    }

    // What goes on from the format step: the template, the human-readable form, as read.
    void theStep_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("symbology");
        QTest::addColumn<bool>("drop");
        // The lot varies in length and is followed by the serial number, so it needs the GS; the
        // fields before it and the last one do not.
        const QString dm = "]d2"
                           "0109506000134352"
                           "17271231"
                           "10ABC" +
                           GS + "21S1";
        // The identifier leaves the text and is reported on its own. {17:iso} turns 271231 into
        // 2027-12-31, while <TAB> and <ENTER> become a tab and a carriage return.
        QTest::newRow("template, DataMatrix")
            << "template={01}<TAB>{17:iso}<TAB>{10}<ENTER>" << dm << "09506000134352\t2027-12-31\tABC\r"
            << "]d2" << false;
        // The bars around {15} stay, so the columns keep their places even when a code lacks a
        // field.
        QTest::newRow("a field the code lacks is empty")
            << "template={01}|{15}|{21}" << dm << "09506000134352||S1"
            << "]d2" << false;
        QTest::newRow("human-readable") << "hri=1" << dm << "(01)09506000134352(17)271231(10)ABC(21)S1"
                                        << "]d2" << false;
        // With neither template nor human-readable form the text keeps its identifier and its GS,
        // though the symbology is still reported.
        QTest::newRow("no template: as read") << "" << dm << dm << "]d2" << false;
        // The leading separator marks the code as GS1 and is no part of any field, so it does not
        // appear in the text.
        QTest::newRow("leading FNC1, no identifier") << "hri=1" << GS + "0109506000134352"
                                                     << "(01)09506000134352"
                                                     << "" << false;
        QTest::newRow("an element string alone") << "hri=1"
                                                 << "0109506000134352"
                                                 << "(01)09506000134352"
                                                 << "" << false;
        // A code that is not an element string is no fault: it passes unchanged even with the GS1
        // format on.
        QTest::newRow("an ordinary code goes as read") << "hri=1"
                                                       << "ABC-123"
                                                       << "ABC-123"
                                                       << "" << false;
        // Unless stripping is asked for, the identifier of a code that is not GS1 stays in the
        // text and the symbology stays empty. The next row is the same code with stripping on.
        QTest::newRow("an EAN-13 with its identifier is not GS1") << "hri=1"
                                                                  << "]E04006381333931"
                                                                  << "]E04006381333931"
                                                                  << "" << false;
        QTest::newRow("stripped on every code") << "symbology=strip"
                                                << "]E04006381333931"
                                                << "4006381333931"
                                                << "]E0" << false;
        // A faulty code is not rewritten, since its fields cannot be relied on: the human-readable
        // setting is passed over and the identifier stays in the text.
        QTest::newRow("a fault: delivered as read") << "hri=1"
                                                    << "]C10109506000134353"
                                                    << "]C10109506000134353"
                                                    << "]C1" << false;
        // The text is still filled in when the code is to be dropped, so a caller has to look at
        // the drop flag and not at an empty text.
        QTest::newRow("a fault: dropped") << "invalid=drop"
                                          << "]C10109506000134353"
                                          << "]C10109506000134353"
                                          << "]C1" << true;
    }
    void theStep()
    {
        QFETCH(QString, settings);
        QFETCH(QString, code);
        QStringList problems;
        code_format::Entries entries{{QStringLiteral("format"), QStringLiteral("gs1")}};
        // Each row holds at most one "key=value". The value is everything after the first equals
        // sign, and an empty cell adds no entry, leaving the format alone.
        if (!settings.isEmpty())
            entries.append({settings.section(QLatin1Char('='), 0, 0), settings.section(QLatin1Char('='), 1)});
        const code_format::Options options = code_format::parse(entries, &problems);
        QCOMPARE(problems, QStringList());
        // The kind is handed over apart from the options, so a caller can apply these options with
        // a kind chosen elsewhere.
        const code_format::Outcome out = code_format::apply(options, options.kind, code, QDate(2027, 1, 5));
        QTEST(out.text, "text");
        QTEST(out.symbology, "symbology");
        QTEST(out.drop, "drop");
    }

    // The format by the window's profile, else the reader's, else [format]'s; the template before
    // the rules, and the prefix and suffix around what they leave.
    void inThePlan_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("reader"); // -1 none, else code_format::Kind
        QTest::addColumn<QString>("text");
        // The template makes 09506000134352|ABC, the rule takes off the leading zero, and the
        // prefix and suffix go around the result. Were the rule run first, it would meet "]" at
        // the start, remove nothing, and the zero would remain.
        QTest::newRow("[format]'s, then the rule on what it made") << "calc" << -1 << "<9506000134352|ABC>";
        // Without the format step the text begins with "]", so the same rule finds no leading
        // zeros and the code goes through whole.
        QTest::newRow("the profile's none") << "plain" << -1
                                            << "<]C10109506000134352"
                                               "10ABC>";
        QTest::newRow("the reader's none") << "calc" << int(code_format::Kind::None)
                                           << "<]C10109506000134352"
                                              "10ABC>";
        // Both levels say something here, and the window's profile wins: the reader's GS1 has no
        // effect.
        QTest::newRow("the profile over the reader") << "plain" << int(code_format::Kind::Gs1)
                                                     << "<]C10109506000134352"
                                                        "10ABC>";
    }
    void inThePlan()
    {
        QFETCH(QString, window);
        QFETCH(int, reader);
        QStringList problems;
        QList<Profile> profiles;
        profiles << *profiles::parse(1, {{"window", "^plain$"}, {"format", "none"}}, &problems);
        const code_rules::RuleSet rules = code_rules::parse({{"1", "s/^0+//"}}, &problems);
        QCOMPARE(problems, QStringList());
        DeliveryOptions options;
        options.format = code_format::parse({{"format", "gs1"}, {"template", "{01}|{10}"}}, &problems);
        // The situation points to the profiles and rules instead of owning them, so both must live
        // until planCode returns.
        PlanSituation s{
            DeliveryForm{"<", ">", 1, 0, 0}, options, {window}, &profiles, &rules, true, true, true};
        // For -1 the reader's format is left as constructed, which lets the choice fall through to
        // that of the options.
        if (reader >= 0)
            s.readerFormat = code_format::Kind(reader);
        const CodePlan plan = planCode(QStringLiteral("]C10109506000134352"
                                                      "10ABC"),
                                       s);
        QTEST(plan.delivery.text, "text");
    }

    // The record of a GS1 code has its fields and faults in two more columns.
    void recorded()
    {
        Scan scan;
        scan.port = QStringLiteral("ttyS0");
        scan.decoded = QStringLiteral("]C10109506000134353");
        scan.text = scan.decoded;
        scan.way = Scan::Way::Paste;
        scan.symbology = QStringLiteral("]C1");
        scan.fields = {{QStringLiteral("01"), QStringLiteral("09506000134353")}};
        scan.faults = QStringList{QStringLiteral("the check digit of (01) is 3, it should be 2")};
        // The identifier and the fields share one column, the faults take the next. The fault text
        // holds a comma, so that column has to be quoted or it would read as two.
        QCOMPARE(CodeLog::line(QStringLiteral("T"), CodeLog::entryOf(scan)),
                 QStringLiteral("T,ttyS0,]C10109506000134353,,paste,delivered,]C1 (01)09506000134353,"
                                "\"the check digit of (01) is 3, it should be 2\"\n"));
        scan.fields.clear();
        scan.faults.clear();
        scan.symbology.clear();
        // With no symbology, fields or faults the two extra columns are left out altogether: five
        // commas make six columns.
        QCOMPARE(CodeLog::line(QStringLiteral("T"), CodeLog::entryOf(scan)).count(QLatin1Char(',')), 5);
    }

    // Cards of our own in the layout of the AAMVA standard: a US card (dates MMDDCCYY), a Canadian
    // one (CCYYMMDD), one whose reader turned its line feeds into CRs, one cut short.
    void cards_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("drop");
        const QString us = QStringLiteral(
            "@\n\x1e\rANSI 636014090102DL00410280ZC03210024DLDAQD1234562\nDCSPUBLIC\nDDEN\nDACJOHN\nDDFN\n"
            "DADQUINCY\nDDGN\nDCAC\nDCBNONE\nDCDNONE\nDBD08242015\nDBB01311970\nDBA01312035\nDBC1\nDAU070 "
            "IN\n"
            "DAYBRO\nDAG123 MAIN STREET\nDAISACRAMENTO\nDAJCA\nDAK958220000  \nDCF083DU0001\nDCGUSA\n"
            "DDAF\nDDB08292017\rZCZCAY\nZCBCORR LENS\r");
        const QString pattern = QStringLiteral("{DAQ}<TAB>{DCS}<TAB>{DAC}<TAB>{DBB:iso}<ENTER>");
        // DBB is month first on a US card, so 01311970 becomes 1970-01-31 in the text while the
        // field keeps it as read. The expected fields are just the four the template names;
        // address, height and the rest of the card stay out.
        QTest::newRow("US") << us << "D1234562\tPUBLIC\tJOHN\t1970-01-31\r"
                            << "DAQ=D1234562 DCS=PUBLIC DAC=JOHN DBB=01311970"
                            << "" << false;
        // Now the character that ends a subfile also separates its elements, so a parser that
        // stopped at the first CR would find only DAQ. The result must equal that of the row
        // above.
        QString cr = us;
        cr.replace(QLatin1Char('\n'), QLatin1Char('\r'));
        QTest::newRow("line feeds as CRs") << cr << "D1234562\tPUBLIC\tJOHN\t1970-01-31\r"
                                           << "DAQ=D1234562 DCS=PUBLIC DAC=JOHN DBB=01311970"
                                           << "" << false;
        // Year-first dates: 20100215 taken month first would have month 20. On 5 January 2027 the
        // birthday in February is still to come, so the age is 16 and not 17. Expiry and age are
        // only reported; the text is still delivered.
        QTest::newRow("Canadian, expired, under age")
            << QStringLiteral(
                   "@\n\x1e\rANSI 636012080002DL00410090ZO01310010DLDAQ123456789\nDCSDOE\nDACJANE\n"
                   "DBB20100215\nDBA20250215\nDCGCAN\r")
            << "123456789\tDOE\tJANE\t2010-02-15\r"
            << "DAQ=123456789 DCS=DOE DAC=JANE DBB=20100215"
            << "the card expired on 2025-02-15; its holder is 16, under 21" << false;
        // A card that cannot be read gives an empty text and is dropped without any invalid=drop
        // setting, whereas a faulty GS1 code goes on as read by default.
        QTest::newRow("cut short") << QStringLiteral("@\n\x1e\rANSI 6360") << ""
                                   << ""
                                   << "its header names no issuer and version" << true;
        QTest::newRow("no subfile") << QStringLiteral("@\n\x1e\rANSI 636014090102ZC00410024ZCZCAY\r") << ""
                                    << ""
                                    << "it holds no DL or ID subfile" << true;
        // With the card format on, a code that does not look like a card passes untouched and
        // without a message.
        QTest::newRow("a barcode, not a card") << QStringLiteral("4006381333931") << "4006381333931"
                                               << ""
                                               << "" << false;
        Q_UNUSED(pattern);
    }
    void cards()
    {
        QFETCH(QString, card);
        QStringList problems;
        const code_format::Options options =
            code_format::parse({{"format", "aamva"},
                                {"card", "{DAQ}<TAB>{DCS}<TAB>{DAC}<TAB>{DBB:iso}<ENTER>"},
                                {"minage", "21"}},
                               &problems);
        QCOMPARE(problems, QStringList());
        // The fixed day settles both expiry and age, so the expected messages hold whenever the
        // test runs.
        const code_format::Outcome out = code_format::apply(options, options.kind, card, QDate(2027, 1, 5));
        QTEST(out.text, "text");
        QStringList fields;
        for (const gs1::Field& f : out.fields)
            fields << f.ai + QLatin1Char('=') + f.value;
        QTEST(fields.join(QLatin1Char(' ')), "fields");
        QTEST((out.faults + out.warnings).join(QLatin1String("; ")), "said");
        QTEST(out.drop, "drop");
        // The personal mark must agree with the card detection in every row, including cards that
        // are dropped and the plain barcode.
        QCOMPARE(out.personal, aamva::looksLikeCard(card));
    }

    // The common answers of scales, converted and written as asked.
    void readings_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("text"); // empty: no reading
        QTest::addColumn<bool>("stable");
        // The sign and the leading zeros go, the scale's three decimals stay. An empty unit keeps
        // the one the scale sent.
        QTest::newRow("A&D stable") << "ST,GS,+0001.234kg"
                                    << ""
                                    << "."
                                    << "1.234" << true;
        // The last zero is kept, as it shows the scale's resolution; US in front makes the reading
        // unstable, not invalid.
        QTest::newRow("A&D unstable, net") << "US,NT,+0001.230kg"
                                           << ""
                                           << "."
                                           << "1.230" << false;
        // Going from kilograms to grams uses up the three decimals, so 1.234 is written 1234 with
        // no decimal point.
        QTest::newRow("A&D in grams") << "ST,GS,+0001.234kg"
                                      << "g"
                                      << "."
                                      << "1234" << true;
        QTest::newRow("A&D negative") << "ST,GS,-0000.050kg"
                                      << ""
                                      << ","
                                      << "-0,050" << true;
        // The overload line carries a number that looks good, so the status must be looked at
        // before the figures are believed.
        QTest::newRow("A&D overload") << "OL,GS,+9999.999kg"
                                      << ""
                                      << "."
                                      << "" << false;
        QTest::newRow("SICS stable") << "S S      1.234 kg"
                                     << ""
                                     << "."
                                     << "1.234" << true;
        QTest::newRow("SICS dynamic") << "S D      1.230 kg"
                                      << ""
                                      << "."
                                      << "1.230" << false;
        // The conversion gains three decimals so that no gram is lost. A line without a status
        // counts as stable.
        QTest::newRow("grams to kilograms") << "1234 g"
                                            << "kg"
                                            << ","
                                            << "1,234" << true;
        // 2.20 lb times 0.45359237 is 0.9979 kg, written as 0.998.
        QTest::newRow("pounds to kilograms") << "2.20 lb"
                                             << "kg"
                                             << "."
                                             << "0.998" << true;
        // With no unit in the line there is nothing to convert from: the number is written as it
        // came, although kg is asked for.
        QTest::newRow("a bare number") << "  12.5"
                                       << "kg"
                                       << "."
                                       << "12.5" << true;
        QTest::newRow("text") << "CAL ERR"
                              << ""
                              << "."
                              << "" << true;
    }
    void readings()
    {
        QFETCH(QString, line);
        QFETCH(QString, unit);
        QFETCH(QString, decimal);
        const weight::Reading r = weight::parse(line);
        QTEST(r.ok ? weight::written(r, unit, decimal.at(0)) : QString(), "text");
        // Stability is compared only for a valid reading, so the stable column means nothing in
        // rows with an empty text.
        if (r.ok)
            QTEST(r.stable, "stable");
    }

    void aPatternOfOnesOwn()
    {
        // The first group captures the number and the second the unit. The unit is really used:
        // 0.750 kg comes out as 750 when grams are asked for.
        const QRegularExpression own(QStringLiteral("^W:(\\d+\\.\\d+)\\s*(\\w+)$"));
        const weight::Reading r = weight::parse(QStringLiteral("W:0.750 kg"), own);
        QVERIFY(r.ok);
        QCOMPARE(weight::written(r, QStringLiteral("g"), QLatin1Char('.')), QStringLiteral("750"));
    }

    // One reading through for each weighing, from a stream of ten a second.
    void oneReadingAWeighing()
    {
        struct R {
            double v;
            bool stable;
        };
        // The order matters. 1.234 passes once it is stable, and 1.235 is within the step of
        // 0.005, so it is a repeat. 0.002 is stable and far from 1.234 yet does not pass, because
        // it is within the step of zero. 3.9 passes straight after 2.501, with no zero between
        // them.
        const QList<R> stream{{0, true},     {0.4, false},  {1.2, false},  {1.234, true}, {1.234, true},
                              {1.235, true}, {1.234, true}, {0.6, false},  {0.002, true}, {0, true},
                              {2.5, false},  {2.501, true}, {2.501, true}, {3.9, true},   {3.9, true},
                              {0, true},     {1.234, true}};
        // One gate serves the whole stream, since it remembers what it has let through; a new one
        // for each reading would pass every repeat.
        weight::Gate gate;
        QList<double> passed;
        for (const R& r : stream) {
            // Declared inside the loop so that each refusal has to give its own reason and one
            // left from an earlier reading cannot satisfy the check.
            QString why;
            if (gate.pass(r.v, r.stable, 0.005, &why))
                passed << r.v;
            else
                QVERIFY(!why.isEmpty());
        }
        // The same weight again after zero is a new weighing; a change beyond the step is too.
        QCOMPARE(passed, (QList<double>{1.234, 2.501, 3.9, 1.234}));
    }

    void unknownValuesAreSaid()
    {
        QStringList problems;
        // One bad entry does not stop the rest from being read: the unknown format leaves the kind
        // at None, and the strip setting at the end still takes effect.
        const code_format::Options o = code_format::parse(
            {{"format", "gs2"}, {"invalid", "maybe"}, {"colour", "red"}, {"symbology", "strip"}}, &problems);
        QCOMPARE(o.kind, code_format::Kind::None);
        QVERIFY(o.stripSymbology);
        // One problem for each of the first three entries, in the order given, which is what the
        // indexes below rely on.
        QCOMPARE(problems.size(), 3);
        QVERIFY(problems[0].contains(QLatin1String("gs2")));
        QVERIFY(problems[2].contains(QLatin1String("colour")));
    }
};

// Supplies main. The class has Q_OBJECT and is declared in a .cpp, so moc's output must be
// included after it or its meta-object would be missing at link time.
QTEST_MAIN(FormatsTest)
#include "tst_formats.moc"
