/*
 * Checks the in-memory hive: an ordered list of keys, each with a path of names and a list of
 * values. Key and value names match without regard to case; CreateKey adds missing parents,
 * AppendKey adds one entry only, and DeleteKey removes a key with everything below it. Paths lists
 * the keys in stored order, so each comparison also checks where new entries land.
 */
#include <QtTest>

#include "platform/registry/Hive.h"

using platform::Hive;
using platform::HiveKey;
using platform::RegistryType;
using platform::RegistryValue;

namespace {

// Joins each key's path with backslashes, in the order the hive holds its keys.
QStringList Paths(const Hive& hive) {
    QStringList paths;
    for (const HiveKey& key : hive.Keys()) paths << key.Path.join(u'\\');
    return paths;
}

// Builds four little-endian DWORD bytes whose lowest byte is low and the other three zero.
RegistryValue Dword(const QString& name, char low) {
    return RegistryValue{name, RegistryType::REG_DWORD, QByteArray(1, low) + QByteArray(3, '\0')};
}

}  // namespace

class HiveTest : public QObject {
    Q_OBJECT

private slots:
    void createKeyAddsMissingParentsFirst() {
        Hive hive;
        hive.CreateKey({"Software", "Vellimor"});
        QCOMPARE(Paths(hive), QStringList({"Software", "Software\\Vellimor"}));
        // The same path in other case adds nothing; a new sibling goes after existing keys.
        hive.CreateKey({"software", "VELLIMOR"});
        hive.CreateKey({"Software", "Other"});
        QCOMPARE(Paths(hive), QStringList({"Software", "Software\\Vellimor", "Software\\Other"}));
    }

    void keyExistsThroughItsSubkeysAndWithoutRegardToCase() {
        Hive hive;
        QVERIFY(hive.AppendKey({"Software", "Vellimor"}));
        // AppendKey refuses a path that already exists in other case, returning false.
        QVERIFY(!hive.AppendKey({"SOFTWARE", "vellimor"}));
        QVERIFY(hive.KeyExists({"Software"}));
        QVERIFY(hive.KeyExists({"software", "vellimor"}));
        // The empty path names the root, which always exists.
        QVERIFY(hive.KeyExists({}));
        QVERIFY(!hive.KeyExists({"Software", "Velli"}));
        QVERIFY(!hive.KeyExists({"Software", "Vellimor", "Sub"}));
        // Software exists only through its subkey, so FindKey finds no entry of its own for it.
        QVERIFY(!hive.FindKey({"Software"}));
        // Values need an entry of its own for a key known only through a subkey.
        hive.CreateKey({"Software"});
        // CreateKey appends the missing entry at the end; it does not move it before its subkey.
        QCOMPARE(Paths(hive), QStringList({"Software\\Vellimor", "Software"}));
    }

    void deleteKeyTakesEverythingBelow() {
        Hive hive;
        hive.CreateKey({"Software", "Vellimor", "Sub"});
        hive.CreateKey({"Software", "Vellimorx"});
        // Deletion matches in any case and whole names only, so "Vellimorx" survives the removal
        // of "Vellimor".
        QVERIFY(hive.DeleteKey({"software", "vellimor"}));
        QCOMPARE(Paths(hive), QStringList({"Software", "Software\\Vellimorx"}));
        QVERIFY(!hive.DeleteKey({"Software", "Vellimor"}));
        // The root cannot be deleted; two keys stay.
        QVERIFY(!hive.DeleteKey({}));
        QCOMPARE(hive.Keys().size(), 2);
    }

    void setValueReplacesInPlaceKeepingTheFirstSpelling() {
        HiveKey key;
        key.SetValue(Dword("AutoClear", 1));
        key.SetValue(Dword("DeletedFiles", 2));
        // A later value of the same name in other case keeps the first spelling and position but
        // takes the new type and data.
        key.SetValue(RegistryValue{"autoclear", RegistryType::REG_SZ, QByteArray("x\0", 2)});
        QCOMPARE(key.Values.size(), 2);
        QCOMPARE(key.Values[0].Name, QString("AutoClear"));
        QCOMPARE(key.Values[0].Type, RegistryType::REG_SZ);
        QCOMPARE(key.Values[0].Data, QByteArray("x\0", 2));
        QCOMPARE(key.Values[1].Name, QString("DeletedFiles"));
        QVERIFY(key.FindValue("DELETEDFILES"));
        QVERIFY(!key.FindValue("Deleted"));
    }
};

QTEST_GUILESS_MAIN(HiveTest)
#include "Hive_test.moc"
