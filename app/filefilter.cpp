#include "app/filefilter.h"

#include <QStringList>

namespace {

// The patterns of one entry, blank-separated; "*.*" is every file.
QString Patterns(const QString& list) {
    QStringList out;
    for (QString p : list.split(';', Qt::SkipEmptyParts)) {
        p = p.trimmed();
        if (p.isEmpty()) continue;
        out << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
    }
    return out.join(' ');
}

}  // namespace

QString QtFileFilter(const char* filter) {
    const QStringList parts = QString::fromUtf8(filter).split('|');
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        const QString patterns = Patterns(parts[i + 1]);
        if (name.isEmpty() || patterns.isEmpty()) continue;
        // The shown name carries its own pattern list in parentheses; the
        // dialog reads the patterns from there, so they are put in its form.
        const int open = name.lastIndexOf('(');
        if (open > 0) name = name.left(open).trimmed();
        entries << name + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
    return entries.join(QStringLiteral(";;"));
}
