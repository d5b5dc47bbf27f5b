// The class-file reader: real class files, the structure it keeps, and malformed files, each of
// which must end in a rejected file with a clear message and never in a read outside the bytes.

#include "JavaClassFile.h"
#include "ClassFileBuilder.h"
#include "Field.h"
#include "JavaClass.h"
#include "JavaFixtureSupport.h"
#include "Method.h"
#include "RecordStorage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

namespace {

using B = ClassFileBuilder;
using FilePtr = std::unique_ptr<JavaClassFile>;

// Tests the class-file reader on real fixture classes, on small files built with ClassFileBuilder,
// on a table of malformed files, and on every prefix and random mutations of the fixtures. Every
// file goes through parse, which wraps what JavaClassFile::create returns in a unique_ptr so it is
// freed at the end of each test. Results are read from checkLog (messages, hasError, hasWarning)
// and from the constant pool, fields, methods and attributes lists the reader keeps. Pool indexes
// are one-based while the pool list is zero-based, so lookups subtract one, and a Long or Double
// fills two slots. The malformed cases are rows of data run by one parameterized test, which
// compares the last log message.
FilePtr parse(const QByteArray& bytes)
{
    return FilePtr(JavaClassFile::create(bytes));
}

// Returns the text of the Utf8 entry at a one-based pool index. QList::value gives null for a
// missing slot, so index 0, an index past the end, or an entry of another kind all yield an empty
// string instead of a read outside the list.
QString utf8Value(const JavaClassFile& f, int index)
{
    const cp_info* e = f.constant_pool.value(index - 1);
    return e && e->tag == CONSTANT_Utf8 ? static_cast<const CONSTANT_Utf8_info*>(e)->value()
                                        : QString();
}

// Linear search by getMethodName. The first match wins, so with overloads the first one declared
// is returned; null when no method matches.
const method_info* methodNamed(const JavaClassFile& f, const QString& name)
{
    for (const method_info* m : f.methods) {
        if (f.getMethodName(m) == name)
            return m;
    }
    return nullptr;
}

// The same search over any attribute list (class, member or Code), matching on the attribute name
// through isAttr.
const attribute_info* attributeNamed(const JavaClassFile& f, const QList<attribute_info*>& list,
                                     const QString& name)
{
    for (const attribute_info* a : list) {
        if (f.isAttr(a, name))
            return a;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Real class files

TEST(ClassFileReaderFixtures, EveryFixtureReadsWithoutAMessage)
{
    const QStringList paths = fixtureClassPaths();
    // Requires at least 18 classes, so an empty or missing fixture directory fails here instead of
    // passing through an empty loop.
    ASSERT_GE(paths.size(), 18) << "fixture classes missing from "
                                << javaFixturesDir().toStdString();
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const FilePtr f = parse(readFixtureClass(path));
        // A fixture must leave no message at all, not merely no error; on failure the joined log
        // is printed.
        EXPECT_TRUE(f->checkLog.messages.isEmpty())
            << f->checkLog.messages.join('\n').toStdString();
        EXPECT_FALSE(f->checkLog.hasError);
        EXPECT_FALSE(f->checkLog.hasWarning);
        EXPECT_EQ(f->magic, 0xCAFEBABE);
        EXPECT_EQ(f->major_version, 52);
        // getName gives the slash-separated name, so "fixtures/Constants" plus ".class" equals the
        // fixture path.
        EXPECT_EQ(f->getName() + ".class", path);
    }
}

TEST(ClassFileReaderFixtures, BytesAfterTheEndRejectTheFile)
{
    const QByteArray real = readFixtureClass(fixtureClassPaths().value(0));
    ASSERT_FALSE(real.isEmpty());
    // One stray byte, and the megabytes of zeros that a padded file drags along.
    for (const QByteArray& extra : {QByteArray(1, 'x'), QByteArray(8 * 1024 * 1024, 0)}) {
        const FilePtr f = parse(real + extra);
        EXPECT_TRUE(f->checkLog.hasError);
        // The message gives the count of extra bytes and their offset, which is the real file's
        // length. For example, one stray byte after a 1000-byte file reads "1 extra bytes at
        // offset 1000".
        EXPECT_EQ(f->checkLog.messages,
                  QStringList(QString("Warning - Class file format error - %1 extra bytes at "
                                      "offset %2 after the end of the class file")
                                  .arg(extra.size())
                                  .arg(real.size())));
    }
}

TEST(ClassFileReaderFixtures, LongAndDoubleConstantsAreFollowedByPlaceholders)
{
    const FilePtr f = parse(readFixtureClass("fixtures/Constants.class"));
    bool sawLong = false, sawDouble = false, sawFloat = false, sawInt = false;
    for (int i = 0; i < f->constant_pool.size(); ++i) {
        const cp_info* e = f->constant_pool[i];
        // The second slot of a Long or Double holds a placeholder, which keeps list position i
        // equal to pool index i+1.
        if (e->tag == CONSTANT_Long || e->tag == CONSTANT_Double) {
            // Makes sure the placeholder slot exists before i+1 is read.
            ASSERT_LT(i + 1, f->constant_pool.size());
            EXPECT_EQ(f->constant_pool[i + 1]->tag, CONSTANT_Placeholder);
        }
        // Each constant the fixture defines is compared exactly, since the file holds the same
        // literal bits.
        if (e->tag == CONSTANT_Long &&
            static_cast<const CONSTANT_Long_info*>(e)->value == 0x123456789ABCDEFLL)
            sawLong = true;
        if (e->tag == CONSTANT_Double &&
            static_cast<const CONSTANT_Double_info*>(e)->value == 3.14159)
            sawDouble = true;
        if (e->tag == CONSTANT_Float && static_cast<const CONSTANT_Float_info*>(e)->value == 0.5f)
            sawFloat = true;
        if (e->tag == CONSTANT_Integer && static_cast<const CONSTANT_Integer_info*>(e)->value == 42)
            sawInt = true;
    }
    EXPECT_TRUE(sawLong);
    EXPECT_TRUE(sawDouble);
    EXPECT_TRUE(sawFloat);
    EXPECT_TRUE(sawInt);

    // The ConstantValue of BIG names the Long entry itself, so indexes after it line up.
    const field_info* big = nullptr;
    for (const field_info* field : f->fields) {
        if (f->getFieldName(field) == "BIG")
            big = field;
    }
    ASSERT_NE(big, nullptr);
    const auto* cv = static_cast<const ConstantValue_attribute*>(
        attributeNamed(*f, big->attributes, "ConstantValue"));
    ASSERT_NE(cv, nullptr);
    // One is subtracted from the attribute's pool index. This lands on the Long only because each
    // earlier wide entry has its placeholder.
    const cp_info* value = f->constant_pool.value(cv->constantvalue_index - 1);
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->tag, CONSTANT_Long);
    EXPECT_EQ(static_cast<const CONSTANT_Long_info*>(value)->value, 0x123456789ABCDEFLL);
}

TEST(ClassFileReaderFixtures, CodeKeepsItsOwnAttributesAndTheClassItsSourceFile)
{
    const FilePtr f = parse(readFixtureClass("fixtures/Switches.class"));
    const method_info* dense = methodNamed(*f, "dense");
    ASSERT_NE(dense, nullptr);
    // getMethodCodeAttr returns the generic attribute record, which is cast to read the bytecode.
    const auto* code = static_cast<const Code_attribute*>(f->getMethodCodeAttr(dense));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->code_length, quint32(code->code.size()));
    // The second byte of the body is compared with the switch opcode named in the message.
    EXPECT_EQ(quint8(code->code.at(1)), 170) << "dense switch compiles to tableswitch";
    // LineNumberTable is kept in the Code attribute's own list and not in the method's list.
    EXPECT_NE(attributeNamed(*f, code->attributes, "LineNumberTable"), nullptr);
    EXPECT_EQ(attributeNamed(*f, dense->attributes, "LineNumberTable"), nullptr);

    const method_info* sparse = methodNamed(*f, "sparse");
    ASSERT_NE(sparse, nullptr);
    const auto* sparseCode = static_cast<const Code_attribute*>(f->getMethodCodeAttr(sparse));
    EXPECT_EQ(quint8(sparseCode->code.at(1)), 171) << "sparse switch compiles to lookupswitch";

    // SourceFile is read through the ConstantValue record, whose single index field here holds the
    // pool index of the file name.
    const auto* source = static_cast<const ConstantValue_attribute*>(
        attributeNamed(*f, f->attributes, "SourceFile"));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(utf8Value(*f, source->constantvalue_index), "Switches.java");
}

TEST(ClassFileReaderFixtures, NestedClassAttributes)
{
    const FilePtr outer = parse(readFixtureClass("fixtures/Outer.class"));
    const auto* inner = static_cast<const InnerClasses_attribute*>(
        attributeNamed(*outer, outer->attributes, "InnerClasses"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->classes.size(), 4); // Nested, Inner, the anonymous and the local class

    const FilePtr local = parse(readFixtureClass("fixtures/Outer$1Local.class"));
    const auto* enclosing = static_cast<const EnclosingMethod_attribute*>(
        attributeNamed(*local, local->attributes, "EnclosingMethod"));
    ASSERT_NE(enclosing, nullptr);
    // EnclosingMethod names its class by a Class entry and its method by a NameAndType entry. The
    // method's name must be "local".
    const cp_info* owner = local->constant_pool.value(enclosing->class_index - 1);
    ASSERT_EQ(owner->tag, CONSTANT_Class);
    EXPECT_EQ(
        local->getClassTypeDescriptor(*static_cast<const CONSTANT_Class_info*>(owner)).descriptor,
        "Lfixtures/Outer;");
    const cp_info* nat = local->constant_pool.value(enclosing->method_index - 1);
    ASSERT_EQ(nat->tag, CONSTANT_NameAndType);
    EXPECT_EQ(utf8Value(*local, static_cast<const CONSTANT_NameAndType_info*>(nat)->name_index),
              "local");
}

// ---------------------------------------------------------------------------------------------
// Hand-built files that are accepted

TEST(ClassFileReaderAccepted, TheCheckLogPrefixesAreKeptAsLogsCarryThem)
{
    // A new log is empty and both flags are clear.
    FileCheckLog log;
    EXPECT_TRUE(log.messages.isEmpty());
    EXPECT_FALSE(log.hasError);
    EXPECT_FALSE(log.hasWarning);
    // error() sets only hasError. The text is stored as given, and "%1" is not filled in.
    log.error("broken %1");
    EXPECT_TRUE(log.hasError);
    EXPECT_FALSE(log.hasWarning);
    log.warning("odd");
    EXPECT_TRUE(log.hasWarning);
    // Messages keep the order of the calls, and each carries exactly the prefix shown here.
    EXPECT_EQ(log.messages, (QList<QString>{"Warning - broken %1", "Error - odd"}));
}

TEST(ClassFileReaderAccepted, HugeNamesAreCutInMessages)
{
    // A string of exactly maxShownLength characters is unchanged. One more character cuts it back
    // to the limit and appends "...".
    const QString limit(FileCheckLog::maxShownLength, QLatin1Char('n'));
    EXPECT_EQ(FileCheckLog::abbreviate(limit), limit);
    EXPECT_EQ(FileCheckLog::abbreviate(limit + "m"), limit + "...");

    // One huge name repeated by many attributes must not be copied into every message in full.
    B b;
    // A single 60000-character Utf8 entry is named by three class attributes through the same
    // index.
    const quint16 name = b.utf8(QString(60000, QLatin1Char('x')));
    for (int k = 0; k < 3; ++k)
        b.classAttributes << b.attributeAt(name, "");
    const FilePtr f = parse(b.build());
    // Unknown attributes do not set hasError. Each occurrence logs its own message, each with the
    // name cut.
    EXPECT_FALSE(f->checkLog.hasError);
    const QString expected = "Error - Unknown attribute - " +
                             QString(FileCheckLog::maxShownLength, QLatin1Char('x')) + "...";
    EXPECT_EQ(f->checkLog.messages, (QList<QString>{expected, expected, expected}));
}

TEST(ClassFileReaderAccepted, ConstantInfoNames)
{
    EXPECT_EQ(constantInfoToString(1), "CONSTANT_Utf8");
    EXPECT_EQ(constantInfoToString(3), "CONSTANT_Integer");
    EXPECT_EQ(constantInfoToString(4), "CONSTANT_Float");
    EXPECT_EQ(constantInfoToString(5), "CONSTANT_Long");
    EXPECT_EQ(constantInfoToString(6), "CONSTANT_Double");
    EXPECT_EQ(constantInfoToString(7), "CONSTANT_Class");
    EXPECT_EQ(constantInfoToString(8), "CONSTANT_String");
    EXPECT_EQ(constantInfoToString(9), "CONSTANT_Fieldref");
    EXPECT_EQ(constantInfoToString(10), "CONSTANT_Methodref");
    EXPECT_EQ(constantInfoToString(11), "CONSTANT_InterfaceMethodref");
    EXPECT_EQ(constantInfoToString(12), "CONSTANT_NameAndType");
    // Only tags 1 and 3 to 12 have names. Any other tag, including the gap at 2, maps to the
    // undefined text, which also shows up in the pool mismatch messages below.
    for (int tag : {0, 2, 15, 16, 18, 255})
        EXPECT_EQ(constantInfoToString(quint8(tag)), "CONSTANT_UNDEFINED!") << tag;
}

TEST(ClassFileReaderAccepted, ALongInTheLastSlotStillGetsItsPlaceholder)
{
    B b;
    b.longEntry(7);
    // On a fresh builder the Long is at 5, so nextIndex is 7 and poolCount is 6. The count then
    // allows indexes up to 5 only.
    b.poolCount = b.nextIndex() - 1; // the Long takes the last index the count allows
    const FilePtr f = parse(b.build());
    EXPECT_FALSE(f->checkLog.hasError) << f->checkLog.messages.join('\n').toStdString();
    // The list still holds 6 entries: the reader appends the placeholder even though the count
    // ends at the Long.
    ASSERT_EQ(f->constant_pool.size(), b.poolCount);
    EXPECT_EQ(f->constant_pool.last()->tag, CONSTANT_Placeholder);
}

TEST(ClassFileReaderAccepted, AnUnknownAttributeIsAWarningAndIsNotKept)
{
    B b;
    // Holds one unknown attribute and one known attribute. The unknown one is dropped and
    // Synthetic stays as the only attribute.
    b.addField(0x0001, "f", "I", {b.attribute("Custom", "xyz"), b.attribute("Synthetic", "")});
    const FilePtr f = parse(b.build());
    EXPECT_FALSE(f->checkLog.hasError);
    EXPECT_TRUE(f->checkLog.hasWarning);
    // The unknown attribute logs with the "Error - " prefix but sets only hasWarning.
    EXPECT_EQ(f->checkLog.messages, QList<QString>{"Error - Unknown attribute - Custom"});
    ASSERT_EQ(f->fields.size(), 1);
    ASSERT_EQ(f->fields[0]->attributes.size(), 1);
    EXPECT_TRUE(f->isAttr(f->fields[0]->attributes[0], "Synthetic"));
}

TEST(ClassFileReaderAccepted, CodeInLowerCaseIsUnknownSoTheMethodHasNoCode)
{
    B b;
    // Valid Code content: max stack 1, max locals 1, a one-byte body, an empty exception table and
    // no attributes. Only the attribute name is wrong.
    const QByteArray body = B::u2(1) + B::u2(1) + B::u4(1) + B::u1(177) + B::u2(0) + B::u2(0);
    b.addMethod(0x0009, "run", "()V", {b.attribute("code", body)});
    const FilePtr f = parse(b.build());
    // Attribute names are compared case-sensitively. "code" is dropped as unknown, and the later
    // method check finds no Code in a method whose flags are not abstract, logging in that order.
    EXPECT_EQ(f->checkLog.messages,
              (QList<QString>{"Error - Unknown attribute - code",
                              "Warning - run has no code segment but is not abstract"}));
    EXPECT_EQ(f->getMethodCodeAttr(f->methods.value(0)), nullptr);
}

TEST(ClassFileReaderAccepted, SkippedAndDebugAttributesAreKept)
{
    B b;
    // All three attributes are kept, in file order.
    b.classAttributes << b.attribute("SourceDebugExtension", "SMAP\nx\n")
                      << b.attribute("RuntimeVisibleAnnotations", B::u2(0))
                      << b.attribute("Deprecated", "");
    const FilePtr f = parse(b.build());
    ASSERT_FALSE(f->checkLog.hasError);
    ASSERT_EQ(f->attributes.size(), 3);
    const auto* debug = static_cast<const SourceDebugExtension_attribute*>(f->attributes[0]);
    // The raw bytes are kept, and attribute_length matches their count of 7.
    EXPECT_EQ(debug->debug_extension, QByteArray("SMAP\nx\n"));
    EXPECT_EQ(debug->attribute_length, 7u);
    // The annotations attribute is kept with its declared length of 2.
    EXPECT_EQ(f->attributes[1]->attribute_length, 2u);
    EXPECT_TRUE(f->isAttr(f->attributes[2], "Deprecated"));
}

// The reader sets aside room for every record it can make; a record beyond the room goes on the
// heap all the same, and both kinds are released where they live (ASan reports a destructor that
// does not run, or a record freed as the wrong kind).
TEST(ClassFileReaderAccepted, RecordsBeyondTheirStorageGoOnTheHeapAndAllAreReleased)
{
    using S = RecordStorage;
    RecordStorage storage;
    // Room for the first record and not quite for the second.
    storage.reserve(S::slotSize<Exceptions_attribute>() + S::slotSize<Code_attribute>() - 8);
    auto* inside = storage.create<Exceptions_attribute>();
    auto* beyond = storage.create<Code_attribute>();
    // holds tells whether a pointer lies inside the reserved block.
    EXPECT_TRUE(storage.holds(inside));
    EXPECT_FALSE(storage.holds(beyond));
    // Both records own heap memory, so a destructor that never runs, or one run as the wrong type,
    // shows up under ASan.
    inside->exception_index_table = {1, 2, 3};
    beyond->code = QByteArray(100, 'b');

    // Cut to the room taken; the records are where moved() says, whether or not the C library
    // moved them to cut it (it does under ASan).
    const bool inPlace = storage.fit();
    // moved maps a pointer from before fit to its current place. The heap record stays outside the
    // block either way.
    inside = storage.moved(inside);
    beyond = storage.moved(beyond);
    EXPECT_TRUE(storage.holds(inside));
    EXPECT_FALSE(storage.holds(beyond));
    EXPECT_EQ(inside->exception_index_table, (QList<unsigned short>{1, 2, 3}))
        << (inPlace ? "in place" : "moved");
    EXPECT_EQ(beyond->code, QByteArray(100, 'b'));
    // Both records are released through the base type, each from wherever it lives.
    storage.release<attribute_info>(inside);
    storage.release<attribute_info>(beyond);
}

// ---------------------------------------------------------------------------------------------
// Malformed files: each is rejected with one message naming what is wrong and where.

struct Malformed
{
    // Used as the test's name, so it must be a unique valid identifier.
    const char* name;
    // Called once per run to build the file's bytes.
    std::function<QByteArray()> bytes;
    // The expected last message; computed from the bytes when it depends on offsets.
    std::function<QString(const QByteArray&)> message;
};

QString fixed(const char* text)
{
    // Adds the prefix the log writes on the messages of these rejected files.
    return QStringLiteral("Warning - ") + QString::fromUtf8(text);
}

// A file without a constant pool beyond its count: magic, version, count, then the given tail.
QByteArray headerWithPoolCount(quint16 count, const QByteArray& tail)
{
    // Writes magic, minor 0, major 52 and the count, 10 bytes in all, so the pool starts at offset
    // 10.
    return B::u4(0xCAFEBABE) + B::u2(0) + B::u2(52) + B::u2(count) + tail;
}

// Nests Code attributes depth levels deep, each holding the next.
QByteArray nestedCode(B& b, int depth)
{
    // Depth 0 gives a Code attribute with no attributes. Each level wraps the one below in a Code
    // attribute's list, so depth 8 builds nine Code attributes.
    if (depth == 0)
        return b.code(B::u1(177));
    return b.code(B::u1(177), {nestedCode(b, depth - 1)});
}

const Malformed malformedFiles[] = {
    {"EmptyFile", [] { return QByteArray(); },
     [](const QByteArray&) { return fixed("Not a Java class file - bad magic (0x0)"); }},
    {"ZipArchive", [] { return QByteArray("PK\x03\x04\x14\x00\x08\x00", 8); },
     [](const QByteArray&) { return fixed("Not a Java class file - bad magic (0x504b0304)"); }},
    {"PoolTag2", [] { return headerWithPoolCount(2, B::u1(2) + B::u2(0)); },
     [](const QByteArray&) {
         // Tag 2 has no name in the pool table, so the first entry is rejected.
         return fixed("Class file format error - unknown constant pool tag (2)");
     }},
    {"PoolCountBeyondFile", [] { return headerWithPoolCount(1000, B::u1(1) + B::u2(0)); },
     [](const QByteArray&) {
         // A count of 1000 means 999 entries of at least 3 bytes each, 2997 in all, against the
         // 3-byte tail. This is checked before any entry is read.
         return fixed("Class file format error - constant_pool_count (1000) at offset 10 needs at "
                      "least 2997 bytes but only 3 are left in the class file");
     }},
    {"PoolEntryCut", [] { return headerWithPoolCount(2, B::u1(1) + B::u2(5) + "ab"); },
     [](const QByteArray&) {
         // Offset 13 is the 10-byte header plus the tag and the 2-byte length. The entry declares
         // 5 bytes, but only "ab" follows.
         return fixed("Class file format error - CONSTANT_Utf8 bytes at offset 13 needs 5 bytes "
                      "but only 2 are left in the class file");
     }},
    {"EmptyPool",
     [] { return headerWithPoolCount(0, B::u2(0x21) + B::u2(1) + B::u2(0) + QByteArray(8, 0)); },
     [](const QByteArray&) {
         // A count of 0 gives no entries. The tail is flags 0x21, this_class 1, super_class 0 and
         // four zero counts, so index 1 is looked up in an empty pool.
         return fixed("Class file format error - this_class index (1) does not exist");
     }},
    {"EndsAfterPool",
     [] {
         B b;
         const QByteArray all = b.build();
         return all.left(all.size() - 14); // flags, this, super and the four counts are gone
     },
     [](const QByteArray& bytes) {
         // The offset is the cut file's length, because access_flags would begin exactly at the
         // end.
         return fixed(
                    "Class file format error - access_flags at offset %1 needs 2 bytes but only 0 "
                    "are left in the class file")
             .arg(bytes.size());
     }},
    {"ThisClassZero",
     [] {
         B b;
         // Index 0 never names a pool entry.
         b.thisClass = 0;
         return b.build();
     },
     [](const QByteArray&) {
         return fixed("Class file format error - this_class index (0) does not exist");
     }},
    {"ThisClassNameIsInteger",
     [] {
         B b;
         // A Class entry whose name index is 5, the Integer just added.
         b.thisClass = b.classEntryAt(b.integer(5));
         return b.build();
     },
     [](const QByteArray&) {
         return fixed("Class file format error - this_class name index (5) does not point to "
                      "CONSTANT_Utf8 found CONSTANT_Integer");
     }},
    {"SuperClassBeyondPool",
     [] {
         B b;
         b.superClass = 999;
         return b.build();
     },
     [](const QByteArray&) {
         return fixed("Class file format error - super_class index (999) does not exist");
     }},
    {"SecondInterfaceNamesUtf8",
     [] {
         B b;
         // The second interface names index 1, a Utf8 entry. Interface labels count from zero.
         b.interfaces << b.classEntry("java/lang/Runnable") << 1;
         return b.build();
     },
     [](const QByteArray&) {
         return fixed("Class file format error - interface[1] index (1) does not point to "
                      "CONSTANT_Class found CONSTANT_Utf8");
     }},
    {"InterfaceIndexIsPlaceholder",
     [] {
         B b;
         // The slot after the Long at 5 is the placeholder at 6, which is reported under the
         // undefined-tag name.
         b.interfaces << quint16(b.longEntry(1) + 1);
         return b.build();
     },
     [](const QByteArray&) {
         return fixed("Class file format error - interface[0] index (6) does not point to "
                      "CONSTANT_Class found CONSTANT_UNDEFINED!");
     }},
    {"FieldNameIsClass",
     [] {
         B b;
         // The name index 2 is a Class entry, while the descriptor is a valid Utf8.
         b.fields << B::member(0, 2, b.utf8("I"));
         return b.build();
     },
     [](const QByteArray&) {
         return fixed("Class file format error - Field[0] index (2) does not point to "
                      "CONSTANT_Utf8 found CONSTANT_Class");
     }},
    {"FieldNameIsLongPlaceholder",
     [] {
         B b;
         b.utf8("x");
         // The Utf8 "x" takes 5, the Long 6 and its placeholder 7. The name is checked before the
         // descriptor.
         const quint16 placeholder = b.longEntry(1) + 1;
         b.fields << B::member(0, placeholder, 1);
         return b.build();
     },
     [](const QByteArray&) {
         return fixed("Class file format error - Field[0] index (7) does not point to "
                      "CONSTANT_Utf8 found CONSTANT_UNDEFINED!");
     }},
    {"FieldDescriptorIsInteger",
     [] {
         B b;
         const quint16 name = b.utf8("f");
         // The name Utf8 is at 5 and the Integer at 6, so only the descriptor check fails.
         b.fields << B::member(0, name, b.integer(3));
         return b.build();
     },
     [](const QByteArray&) {
         return fixed("Class file format error - Field[0] descriptor index (6) does not point to "
                      "CONSTANT_Utf8 found CONSTANT_Integer");
     }},
    {"AttributeNameIsClass",
     [] {
         B b;
         // An attribute named through index 2, a Class entry, labelled by its position in the
         // class list.
         b.classAttributes << b.attributeAt(2, B::u2(1));
         return b.build();
     },
     [](const QByteArray&) {
         return fixed("Class file format error - Attr[0] index (2) does not point to "
                      "CONSTANT_Utf8 found CONSTANT_Class");
     }},
    {"NestedAttributeLabelsCountFromZero",
     [] {
         B b;
         // A Code attribute whose single nested attribute has name index 0. Code is the method's
         // second attribute, yet the nested one is labelled Attr[0], its place in Code's own list.
         const QByteArray content = B::u2(1) + B::u2(1) + B::u4(1) + B::u1(177) + B::u2(0) +
                                    B::u2(1) + b.attributeAt(0, "");
         b.addMethod(0x0009, "run", "()V",
                     {b.attribute("Synthetic", ""), b.attribute("Code", content)});
         return b.build();
     },
     [](const QByteArray&) {
         return fixed("Class file format error - Attr[0] index (0) does not exist");
     }},
    {"CodeLengthOf4GiB",
     [] {
         B b;
         // code_length claims 0xFFFFFFFF bytes, but one byte follows. The limit is what is left of
         // the Code attribute, not of the file.
         const QByteArray content = B::u2(1) + B::u2(1) + B::u4(0xFFFFFFFF) + B::u1(177);
         b.addMethod(0x0009, "run", "()V", {b.attribute("Code", content)});
         return b.build();
     },
     [](const QByteArray& bytes) {
         // The offset points just past the code_length field.
         return fixed("Class file format error - code at offset %1 needs 4294967295 bytes but "
                      "only 1 are left in the \"Code\" attribute")
             .arg(bytes.indexOf(B::u4(0xFFFFFFFF)) + 4);
     }},
    {"AttributeLengthOf4GiB",
     [] {
         B b;
         // The third argument sets the declared attribute_length, here 4 GiB over 2 bytes of
         // content.
         b.addMethod(0x0009, "run", "()V", {b.attribute("Code", B::u2(1), 0xFFFFFFFF)});
         return b.build();
     },
     [](const QByteArray& bytes) {
         // at is the first content byte after the length field. The bytes left are the rest of the
         // file.
         const int at = bytes.indexOf(B::u4(0xFFFFFFFF)) + 4;
         return fixed("Class file format error - \"Code\" attribute at offset %1 needs 4294967295 "
                      "bytes but only %2 are left in the class file")
             .arg(at)
             .arg(bytes.size() - at);
     }},
    {"AttributeShorterThanItsContent",
     [] {
         B b;
         // Declares 1 byte, but the 2-byte index must be read. The read is bounded by the
         // attribute even though the file goes on.
         b.addField(0x0019, "F", "I", {b.attribute("ConstantValue", B::u2(1), 1)});
         return b.build();
     },
     [](const QByteArray& bytes) {
         return fixed("Class file format error - constant pool index at offset %1 needs 2 bytes "
                      "but only 1 are left in the \"ConstantValue\" attribute")
             .arg(bytes.indexOf(B::u4(1) + B::u2(1)) + 4);
     }},
    {"AttributeLongerThanItsContent",
     [] {
         B b;
         // Declares the 4 bytes written, but ConstantValue reads only its 2-byte index.
         b.addField(0x0019, "F", "I", {b.attribute("ConstantValue", B::u4(0x00010000))});
         return b.build();
     },
     [](const QByteArray& bytes) {
         return fixed("Class file format error - \"ConstantValue\" attribute at offset %1 declares "
                      "4 bytes but its content takes 2")
             .arg(bytes.indexOf(B::u4(4) + B::u4(0x00010000)) - 2);
     }},
    {"LineNumberCountBeyondAttribute",
     [] {
         B b;
         // A count of 1000 entries at 4 bytes each needs 4000 bytes, but only one entry's 4 bytes
         // are given.
         const QByteArray lines = b.attribute("LineNumberTable", B::u2(1000) + B::u2(0) + B::u2(1));
         b.addMethod(0x0009, "run", "()V", {b.code(B::u1(177), {lines})});
         return b.build();
     },
     [](const QByteArray& bytes) {
         return fixed("Class file format error - line_number_table_length (1000) at offset %1 "
                      "needs at least 4000 bytes but only 4 are left in the \"LineNumberTable\" "
                      "attribute")
             .arg(bytes.size() - 6);
     }},
    {"CodeNestedTooDeep",
     [] {
         B b;
         // Nine Code attributes, each holding the next.
         b.addMethod(0x0009, "run", "()V", {nestedCode(b, 8)});
         return b.build();
     },
     [](const QByteArray& bytes) {
         // The innermost Code attribute (6 bytes of header, 13 of content) is the last thing
         // before the class's attribute count.
         const int innermost = bytes.size() - 2 - 19;
         return fixed("Class file format error - Code attribute at offset %1 is nested more than 8 "
                      "deep")
             .arg(innermost);
     }},
};

// Each row of malformedFiles becomes its own test case.
class ClassFileReaderMalformed : public testing::TestWithParam<Malformed>
{
};

TEST_P(ClassFileReaderMalformed, IsRejectedWithItsMessage)
{
    // The bytes are built once and the same array goes to the message function, so the offsets it
    // computes match.
    const QByteArray bytes = GetParam().bytes();
    const FilePtr f = parse(bytes);
    EXPECT_TRUE(f->checkLog.hasError);
    // Guards last() against an empty log.
    ASSERT_FALSE(f->checkLog.messages.isEmpty());
    EXPECT_EQ(f->checkLog.messages.last(), GetParam().message(bytes));
    // A file stopped by a structural fault never gets dependencies.
    EXPECT_TRUE(f->dependentClasses.isEmpty());
    EXPECT_TRUE(f->dependentMethods.isEmpty());
}

// Empty prefix; the case names come from the rows' name fields.
INSTANTIATE_TEST_SUITE_P(, ClassFileReaderMalformed, testing::ValuesIn(malformedFiles),
                         [](const testing::TestParamInfo<Malformed>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Cut everywhere, and mutated: every prefix of a real class file is rejected with a message, and
// no byte sequence makes the reader or the views over an accepted file misbehave.

TEST(ClassFileReaderRobustness, EveryPrefixOfEveryFixtureIsRejected)
{
    for (const QString& path : fixtureClassPaths()) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = readFixtureClass(path);
        // Every length from 0 to one short of the whole; the full file is accepted.
        for (int length = 0; length < bytes.size(); ++length) {
            const FilePtr f = parse(bytes.left(length));
            // Stops at the first bad prefix instead of reporting thousands.
            ASSERT_TRUE(f->checkLog.hasError) << "prefix of " << length << " bytes accepted";
            // The reader stops at its first fault, so each prefix logs exactly one message.
            ASSERT_EQ(f->checkLog.messages.size(), 1) << length;
            const QString& message = f->checkLog.messages.first();
            // Only the empty prefix reads as a bad magic of 0x0. Every other cut must be a format
            // error.
            ASSERT_TRUE(message.startsWith("Warning - Class file format error - ") ||
                        message == "Warning - Not a Java class file - bad magic (0x0)")
                << message.toStdString();
        }
    }
}

// Everything the views answer, so that a mutated file that is accepted is fully exercised.
void touchEverything(const JavaClassFile* file)
{
    // Calls each getter and turns its answer into a string, so every answer is computed and then
    // discarded.
    JavaClass view(file);
    (void)view.getName().toString();
    (void)view.getParent().toString();
    (void)view.getPackage();
    for (const TypeDescriptor& t : view.getInterfaces())
        (void)t.toString();
    for (const Field* field : view.getFields())
        (void)(field->getName() + field->getType().toString());
    for (const Method* method : view.getMethods()) {
        (void)(method->getName() + method->getSignature().getParameterString());
        (void)method->getExceptions();
    }
    (void)view.getDependentClasses();
    (void)view.getDependentFields();
    (void)view.getDependentMethods();
}

TEST(ClassFileReaderRobustness, MutatedFixturesNeverMisbehave)
{
    std::mt19937 random(20240611); // fixed, so that a failure can be replayed
    int accepted = 0;
    for (const QString& path : fixtureClassPaths()) {
        const QByteArray original = readFixtureClass(path);
        for (int round = 0; round < 150; ++round) {
            QByteArray bytes = original;
            // Between 1 and 4 bytes are changed in each round.
            const int changes = 1 + int(random() % 4);
            for (int c = 0; c < changes; ++c) {
                const int at = int(random() % quint32(bytes.size()));
                // Half the time a random byte, otherwise 0xFF, which pushes any count or length it
                // lands in toward its maximum.
                bytes[at] = (random() % 2) ? char(random()) : char(0xFF);
            }
            std::unique_ptr<JavaClassFile> f(JavaClassFile::create(bytes));
            // Rejected files are freed by f; only accepted ones go through the views.
            if (!f->checkLog.hasError) {
                ++accepted;
                // release() means f no longer deletes the file before its pointer goes to
                // touchEverything.
                touchEverything(f.release());
            }
        }
    }
    // Fails when every mutation was rejected, since then the views were never exercised.
    EXPECT_GT(accepted, 0) << "no mutation left a usable file; the test exercises too little";
}

} // namespace
