// TColor values resolved to what is drawn.
#include <QPalette>
#include <QtTest>

#include "TColor.h"

class TColorTest : public QObject {
    Q_OBJECT

private slots:
    void rgbValuesHaveRedLowest_data();
    void rgbValuesHaveRedLowest();
    void systemColoursComeFromThePalette_data();
    void systemColoursComeFromThePalette();
    void unknownSystemColourIsBlack();
};

// RGB values keep red in the lowest byte: 0x00123456 gives red 0x56, green 0x34 and blue 0x12. The
// top byte is ignored, so 0x01000080 is plain red 0x80.
void TColorTest::rgbValuesHaveRedLowest_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<QColor>("color");
    QTest::newRow("clBlue") << uint(xkt::clBlue) << QColor(0, 0, 255);
    QTest::newRow("clWhite") << uint(xkt::clWhite) << QColor(255, 255, 255);
    QTest::newRow("mixed") << 0x00123456u << QColor(0x56, 0x34, 0x12);
    QTest::newRow("high byte ignored") << 0x01000080u << QColor(0x80, 0, 0);
}

void TColorTest::rgbValuesHaveRedLowest()
{
    QFETCH(uint, value);
    // A default palette is passed to show that RGB values do not depend on it.
    QTEST(xkt::ResolveColor(value, QPalette()), "color");
}

// Each system colour names a palette group and role. clGrayText is read from the Disabled Text
// entry, and the other rows from Active entries.
void TColorTest::systemColoursComeFromThePalette_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("role");
    QTest::newRow("clBtnFace") << uint(xkt::clBtnFace) << int(QPalette::Active) << int(QPalette::Button);
    QTest::newRow("clBtnShadow") << uint(xkt::clBtnShadow) << int(QPalette::Active) << int(QPalette::Dark);
    QTest::newRow("clBtnHighlight") << uint(xkt::clBtnHighlight) << int(QPalette::Active) << int(QPalette::Light);
    QTest::newRow("clWindow") << uint(xkt::clWindow) << int(QPalette::Active) << int(QPalette::Base);
    QTest::newRow("clGrayText") << uint(xkt::clGrayText) << int(QPalette::Disabled) << int(QPalette::Text);
}

void TColorTest::systemColoursComeFromThePalette()
{
    QFETCH(uint, value);
    QFETCH(int, group);
    QFETCH(int, role);
    // A palette whose every entry differs from every other.
    QPalette palette;
    // The shade grows by one for every group and role pair, so a lookup in the wrong group or role
    // returns a different colour and the comparison fails.
    int shade = 1;
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r, ++shade)
            palette.setColor(QPalette::ColorGroup(g), QPalette::ColorRole(r), QColor(shade, 255 - shade, 7));
    }
    QCOMPARE(xkt::ResolveColor(value, palette), palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(role)));
}

void TColorTest::unknownSystemColourIsBlack()
{
    // A value that the test expects to match no known system colour resolves to black.
    QCOMPARE(xkt::ResolveColor(0x800000FFu, QPalette()), QColor(Qt::black));
}

QTEST_MAIN(TColorTest)
#include "TColorTest.moc"
