/*
 * Writes Java class files as byte arrays and rewrites one field of existing ones. The entry
 * methods append encoded bytes to pool and return the index each entry gets, which depends only on
 * call order. attribute, code and member build nested byte blocks, which addField and addMethod
 * store. build joins the header, pool, class fields and stored lists in class-file order. renamed
 * walks an existing file's constant pool to replace the name text of its this_class entry.
 */
#include "ClassFileBuilder.h"

#include <QVector>

ClassFileBuilder::ClassFileBuilder(const QString& className, const QString& parentName)
{
    thisClass = classEntry(className);
    // With a parent, the constructor takes indexes 1 to 4: each classEntry adds a Utf8 entry and
    // then the Class entry. An empty parent adds nothing and writes super_class 0.
    superClass = parentName.isEmpty() ? 0 : classEntry(parentName);
}

QByteArray ClassFileBuilder::renamed(const QByteArray& classFile, const QString& name)
{
    // Reads a big-endian 16-bit value and gives 0 past the end, so truncated input yields zero
    // counts and lengths instead of out-of-range reads.
    const auto u2At = [&classFile](int at) {
        return at + 2 <= classFile.size()
                   ? int(quint8(classFile[at]) << 8 | quint8(classFile[at + 1]))
                   : 0;
    };
    // Where each constant-pool entry starts, by index.
    QVector<int> entries(qMax(1, u2At(8)), 0);
    // The pool starts after magic (4), the versions (2+2) and the count (2). entries holds one
    // slot per index, and slot 0 is unused.
    int pos = 10;
    // Stops once every index has a start or the bytes run out.
    for (int i = 1; i < entries.size() && pos < classFile.size(); ++i) {
        entries[i] = pos;
        switch (quint8(classFile[pos])) {
        case 1:
            // A Utf8 entry is its tag, a 2-byte length and that many bytes, so a length of 5
            // advances 8.
            pos += 3 + u2At(pos + 1);
            break;
        case 7:
        case 8:
        case 16:
        case 19:
        case 20:
            pos += 3;
            break;
        case 15:
            pos += 4;
            break;
        case 5:
        case 6:
            // Long and Double take 8 bytes and two indexes, and the skipped index keeps start 0.
            pos += 9;
            ++i;
            break;
        case 3:
        case 4:
        case 9:
        case 10:
        case 11:
        case 12:
        case 17:
        case 18:
            pos += 5;
            break;
        default:
            // With an unknown tag the size is unknown, so no later entry can be located.
            return QByteArray();
        }
    }
    // access_flags takes the first 2 bytes after the pool, and this_class follows.
    const int thisClass = u2At(pos + 2);
    if (thisClass <= 0 || thisClass >= entries.size())
        return QByteArray();
    const int nameEntry = entries.value(u2At(entries[thisClass] + 1));
    const QByteArray text = name.toUtf8();
    // Keeps everything through the Utf8 tag byte, then writes the new length and text and resumes
    // after the old text. For old text "p/A" at offset 100, the result resumes at 106.
    return classFile.left(nameEntry + 1) + u2(quint32(text.size())) + text +
           classFile.mid(nameEntry + 3 + u2At(nameEntry + 1));
}

QByteArray ClassFileBuilder::u1(quint32 v)
{
    return QByteArray(1, char(v & 0xFF));
}

QByteArray ClassFileBuilder::u2(quint32 v)
{
    return u1(v >> 8) + u1(v);
}

QByteArray ClassFileBuilder::u4(quint32 v)
{
    return u2(v >> 16) + u2(v);
}

quint16 ClassFileBuilder::raw(const QByteArray& bytes, int n)
{
    // The index is taken before appending. A slot count of 2 makes the next entry skip one index.
    const quint16 index = nextIndex();
    pool += bytes;
    poolSlots += n;
    return index;
}

quint16 ClassFileBuilder::utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return raw(u1(1) + u2(quint32(bytes.size())) + bytes);
}

quint16 ClassFileBuilder::integer(qint32 value)
{
    return raw(u1(3) + u4(quint32(value)));
}

quint16 ClassFileBuilder::longEntry(qint64 value)
{
    // High word first, so 0x100000002 is written as u4(1) then u4(2).
    return raw(u1(5) + u4(quint32(quint64(value) >> 32)) + u4(quint32(value)), 2);
}

quint16 ClassFileBuilder::classEntry(const QString& name)
{
    return classEntryAt(utf8(name));
}

quint16 ClassFileBuilder::classEntryAt(quint16 nameIndex)
{
    return raw(u1(7) + u2(nameIndex));
}

quint16 ClassFileBuilder::nameAndType(const QString& name, const QString& descriptor)
{
    // Each call adds fresh entries with no reuse, the name before the descriptor.
    const quint16 nameIndex = utf8(name);
    const quint16 descriptorIndex = utf8(descriptor);
    return nameAndTypeAt(nameIndex, descriptorIndex);
}

quint16 ClassFileBuilder::nameAndTypeAt(quint16 nameIndex, quint16 descriptorIndex)
{
    return raw(u1(12) + u2(nameIndex) + u2(descriptorIndex));
}

quint16 ClassFileBuilder::refAt(quint8 tag, quint16 classIndex, quint16 nameAndTypeIndex)
{
    return raw(u1(tag) + u2(classIndex) + u2(nameAndTypeIndex));
}

quint16 ClassFileBuilder::fieldref(const QString& owner, const QString& name,
                                   const QString& descriptor)
{
    // Adds five entries: owner Utf8, Class, name, descriptor and NameAndType. The reference takes
    // the sixth index.
    const quint16 c = classEntry(owner);
    const quint16 nt = nameAndType(name, descriptor);
    return refAt(9, c, nt);
}

quint16 ClassFileBuilder::methodref(const QString& owner, const QString& name,
                                    const QString& descriptor)
{
    const quint16 c = classEntry(owner);
    const quint16 nt = nameAndType(name, descriptor);
    return refAt(10, c, nt);
}

quint16 ClassFileBuilder::interfaceMethodref(const QString& owner, const QString& name,
                                             const QString& descriptor)
{
    const quint16 c = classEntry(owner);
    const quint16 nt = nameAndType(name, descriptor);
    return refAt(11, c, nt);
}

QByteArray ClassFileBuilder::attributeAt(quint16 nameIndex, const QByteArray& content,
                                         qint64 length)
{
    // A length of -1 or less uses the content's size. Any other length is written as given, even
    // when it differs from the content.
    return u2(nameIndex) + u4(quint32(length < 0 ? content.size() : length)) + content;
}

QByteArray ClassFileBuilder::attribute(const QString& name, const QByteArray& content,
                                       qint64 length)
{
    return attributeAt(utf8(name), content, length);
}

QByteArray ClassFileBuilder::code(const QByteArray& bytecode, const QList<QByteArray>& attributes)
{
    // max_stack 4, max_locals 4, the code length and code, then an exception table length of 0.
    QByteArray content = u2(4) + u2(4) + u4(quint32(bytecode.size())) + bytecode + u2(0);
    content += u2(quint32(attributes.size()));
    for (const QByteArray& a : attributes)
        content += a;
    return attribute(QStringLiteral("Code"), content);
}

QByteArray ClassFileBuilder::member(quint16 flags, quint16 nameIndex, quint16 descriptorIndex,
                                    const QList<QByteArray>& attributes)
{
    QByteArray bytes = u2(flags) + u2(nameIndex) + u2(descriptorIndex);
    bytes += u2(quint32(attributes.size()));
    for (const QByteArray& a : attributes)
        bytes += a;
    return bytes;
}

void ClassFileBuilder::addField(quint16 flags, const QString& name, const QString& descriptor,
                                const QList<QByteArray>& attributes)
{
    const quint16 n = utf8(name);
    const quint16 d = utf8(descriptor);
    fields.append(member(flags, n, d, attributes));
}

void ClassFileBuilder::addMethod(quint16 flags, const QString& name, const QString& descriptor,
                                 const QList<QByteArray>& attributes)
{
    const quint16 n = utf8(name);
    const quint16 d = utf8(descriptor);
    methods.append(member(flags, n, d, attributes));
}

void ClassFileBuilder::addCodeMethod(const QByteArray& bytecode, const QString& name)
{
    // Flags 0x0009 are public and static.
    addMethod(0x0009, name, QStringLiteral("()V"), {code(bytecode)});
}

QByteArray ClassFileBuilder::build() const
{
    QByteArray bytes = u4(0xCAFEBABE) + u2(minorVersion) + u2(majorVersion);
    // The count is one more than the last index, so four single-slot entries give 5.
    bytes += u2(quint32(poolCount < 0 ? poolSlots + 1 : poolCount)) + pool;
    bytes += u2(accessFlags) + u2(thisClass) + u2(superClass);
    bytes += u2(quint32(interfaces.size()));
    for (quint16 i : interfaces)
        bytes += u2(i);
    bytes += u2(quint32(fields.size()));
    for (const QByteArray& f : fields)
        bytes += f;
    bytes += u2(quint32(methods.size()));
    for (const QByteArray& m : methods)
        bytes += m;
    bytes += u2(quint32(classAttributes.size()));
    for (const QByteArray& a : classAttributes)
        bytes += a;
    return bytes;
}
