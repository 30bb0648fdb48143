#include "cli.h"

#include "addmessages.h"
#include "clitexts.h"
#include "find/modloader.h"
#include "operations/boxrule.h"
#include "operations/definitionspath.h"
#include "vehicletexts.h"
#include "windowtexts.h"
#include "write/safefile.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::cli {

namespace {

// The model's name, as the game's file spells it: its line's second field.
QString modelNameOf(const VehicleEntry &entry)
{
    const QString line = QString::fromLatin1(entry.replacementLine);
    return line.section(QLatin1Char(','), 1, 1).trimmed();
}

QString vehicleList()
{
    return vehicleNames().join(QStringLiteral(", "));
}

// An option's value, given as "--option value" or "--option=value".
std::optional<QString> valueOf(const QString &option, const QStringList &arguments, qsizetype &at)
{
    const QString argument = arguments.at(at);
    if (argument.startsWith(option + QLatin1Char('=')))
        return argument.mid(option.size() + 1);
    if (at + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(++at);
}

void fail(Request &request, Request::Error error, const QString &argument)
{
    if (request.error != Request::Error::None)
        return; // the first error is the one told
    request.error = error;
    request.errorArgument = argument;
}

bool isOption(const QString &argument, const char *name)
{
    const QLatin1String option(name);
    return argument == option ||
           (argument.startsWith(option) && argument.at(option.size()) == QLatin1Char('='));
}

// A vehicle's state as the window's box for it shows it.
const char *stateName(BoxHint hint)
{
    switch (hint) {
    case BoxHint::InTraffic:
        return "in-traffic";
    case BoxHint::NoLine:
        return "missing";
    case BoxHint::CannotPatch:
        return "unusable";
    case BoxHint::OtherGame:
        return "other-game";
    case BoxHint::None:
        break;
    }
    return "can-add";
}

QString stateLine(BoxHint hint, const QString &vehicle)
{
    switch (hint) {
    case BoxHint::InTraffic:
        return inTrafficLine(vehicle);
    case BoxHint::NoLine:
        return noLineLine(vehicle);
    case BoxHint::CannotPatch:
        return cannotPatchLine(vehicle);
    case BoxHint::OtherGame:
        return otherGameLine(vehicle);
    case BoxHint::None:
        break;
    }
    return canAddLine(vehicle);
}

QString jsonString(const QString &text)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            quoted += QLatin1String("\\\"");
            break;
        case '\\':
            quoted += QLatin1String("\\\\");
            break;
        case '\n':
            quoted += QLatin1String("\\n");
            break;
        case '\r':
            quoted += QLatin1String("\\r");
            break;
        case '\t':
            quoted += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    return quoted + QLatin1Char('"');
}

QString jsonList(const QStringList &items)
{
    QStringList quoted;
    for (const QString &item : items)
        quoted << jsonString(item);
    return QLatin1Char('[') + quoted.join(QLatin1Char(',')) + QLatin1Char(']');
}

// What every command reports: the file, as the window's boxes show it.
struct Report {
    QString file;
    std::optional<std::array<LineState, VehicleCount>> states; // none: no readable file
    std::optional<QString> message;
    QStringList modLoader;
    bool modLoaderUnsure = false; // they only may decide the lines
    QString pathHint;             // why it is this file, as the window's path box says
    bool gameRunning = false;
    int exitCode = Done;
};

QString jsonOf(const Report &report)
{
    QStringList vehicles;
    if (report.states) {
        const Boxes boxes = boxesForFile({}, report.states, false);
        for (const VehicleEntry &entry : vehicleTable()) {
            const BoxState &box = boxes.at(std::size_t(entry.index));
            vehicles << QStringLiteral("{\"name\":%1,\"label\":%2,\"state\":\"%3\"}")
                            .arg(jsonString(modelNameOf(entry)), jsonString(vehicleName(entry)),
                                 QLatin1String(stateName(box.hint)));
        }
    }
    return QStringLiteral("{\"file\":%1,\"vehicles\":[%2],\"message\":%3,\"modLoader\":%4,"
                          "\"gameRunning\":%5,\"exitCode\":%6}\n")
        .arg(jsonString(report.file), vehicles.join(QLatin1Char(',')),
             report.message ? jsonString(*report.message) : QStringLiteral("null"),
             jsonList(report.modLoader),
             report.gameRunning ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(report.exitCode);
}

// The file as a report names it: where the look found none, the path it
// looked at, whole.
QString shownFile(const Look &look, const QString &text)
{
    const QString file = look.file.isEmpty()
                             ? QFileInfo(look.definitiveEdition ? definitionsPath(text) : look.path)
                                   .absoluteFilePath()
                             : look.file;
    return QDir::toNativeSeparators(file);
}

QStringList nativePaths(const QStringList &paths)
{
    QStringList native;
    for (const QString &path : paths)
        native << QDir::toNativeSeparators(path);
    return native;
}

// How a write's failure leaves the file.
int exitCodeOf(bool succeeded, const WriteResult &write)
{
    if (succeeded)
        return write.succeeded() ? Done : FileChanged;
    return write.file == FileAfter::Unchanged ? Failed : FileChanged;
}

Report status(const QString &text, const System &system)
{
    const Look look = lookAt(text, system.environment);
    Report report;
    report.file = shownFile(look, text);
    report.states = look.states;
    report.gameRunning = system.gameRuns();
    if (look.modLoaderFile)
        report.pathHint = modLoaderBoxHint();
    else if (look.modLoaderNotRunning)
        report.pathHint = modLoaderNotRunningHint();
    if (!look.states) {
        const auto status = look.definitiveEdition ? AddOutcome::Status::DefinitiveEdition
                                                   : AddOutcome::Status::FileNotFound;
        report.message = look.missing.isEmpty()
                             ? messageFor(AddOutcome{status})
                             : cliMissingFile(QDir::toNativeSeparators(look.missing));
        report.exitCode = Failed;
        return report;
    }
    if (const std::optional<QByteArray> content = readWholeFile(look.file)) {
        Selection all;
        all.set();
        const ModLoaderFiles modLoader = modLoaderFilesFor(look.file, *content, all);
        report.modLoader = nativePaths(modLoader.files);
        report.modLoaderUnsure = modLoader.unsure;
    }
    return report;
}

QString statusText(const Report &report)
{
    QStringList lines{statusFileLine(report.file)};
    if (!report.pathHint.isEmpty())
        lines << report.pathHint;
    const Boxes boxes = boxesForFile({}, report.states, false);
    for (const VehicleEntry &entry : vehicleTable())
        lines << stateLine(boxes.at(std::size_t(entry.index)).hint, vehicleName(entry));
    if (!report.modLoader.isEmpty())
        lines << statusModLoaderLine(report.modLoader.join(QStringLiteral(", ")),
                                     report.modLoaderUnsure);
    return lines.join(QLatin1Char('\n'));
}

Report add(const QString &text, Selection selected, const System &system)
{
    const AddDone done = addAt(text, selected, system.environment, system.gameRuns);
    const AddOutcome &outcome = done.outcome;
    Report report;
    report.message = addReport(done, done.vehicles, ReportForm::CommandLine);
    report.gameRunning = outcome.succeeded() ? done.gameRuns : system.gameRuns();
    report.exitCode = exitCodeOf(outcome.succeeded(), outcome.write);
    report.modLoader = nativePaths(outcome.modLoader.files);
    const Look after = lookAt(text, system.environment);
    report.file = shownFile(after, text);
    report.states = after.states;
    return report;
}

Report restore(const QString &text, const System &system)
{
    const RestoreDone done = restoreAt(text, system.environment, system.gameRuns);
    const RestoreOutcome &outcome = done.outcome;
    Report report;
    report.message = restoreReport(done);
    report.gameRunning =
        outcome.status == RestoreOutcome::Status::Restored ? done.gameRuns : system.gameRuns();
    report.exitCode = exitCodeOf(outcome.succeeded(), outcome.write);
    report.modLoader = nativePaths(outcome.modLoader.files);
    report.file = shownFile(done.look, text);
    report.states = done.look.states;
    return report;
}

} // namespace

QStringList vehicleNames()
{
    QStringList names;
    for (const VehicleEntry &entry : vehicleTable())
        names << modelNameOf(entry);
    return names;
}

Request parseArguments(const QStringList &arguments)
{
    using Error = Request::Error;
    Request request;
    bool help = false;
    bool version = false;
    bool optionsEnd = false;
    std::optional<QString> command;
    QStringList positional;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const QString &argument = arguments.at(at);
        if (optionsEnd || !argument.startsWith(QLatin1Char('-')) ||
            argument == QLatin1String("-")) {
            if (!command)
                command = argument;
            else
                positional << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnd = true;
        } else if (argument == QLatin1String("--json")) {
            request.json = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
        } else if (argument == QLatin1String("--version")) {
            version = true;
        } else if (isOption(argument, "--lang")) {
            const std::optional<QString> code = valueOf(QStringLiteral("--lang"), arguments, at);
            if (!code) {
                fail(request, Error::ValueMissing, QStringLiteral("--lang"));
            } else if (const std::optional<Language> language = languageFromCode(*code)) {
                request.language = language;
            } else {
                fail(request, Error::UnknownLanguage, *code);
            }
        } else if (isOption(argument, "--path")) {
            const std::optional<QString> path = valueOf(QStringLiteral("--path"), arguments, at);
            if (!path)
                fail(request, Error::ValueMissing, QStringLiteral("--path"));
            else if (request.path)
                fail(request, Error::ExtraArgument, *path);
            else
                request.path = path;
        } else {
            fail(request, Error::UnknownOption, argument);
        }
    }

    if (help || version) {
        // Asked for by name, they need no command; the language's error stays.
        request.command = help ? Command::Help : Command::Version;
        if (request.error != Error::UnknownLanguage && request.error != Error::ValueMissing)
            request.error = Error::None;
        return request;
    }
    if (!command) {
        fail(request, Error::NoCommand, {});
        return request;
    }
    if (*command == QLatin1String("status") || *command == QLatin1String("restore")) {
        request.command = *command == QLatin1String("status") ? Command::Status : Command::Restore;
        for (const QString &argument : positional) {
            if (request.path)
                fail(request, Error::ExtraArgument, argument);
            else
                request.path = argument;
        }
    } else if (*command == QLatin1String("add")) {
        request.command = Command::Add;
        const QStringList names = vehicleNames();
        for (const QString &argument : positional) {
            if (argument.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
                request.vehicles.set();
                continue;
            }
            const qsizetype index = names.indexOf(argument.toLower());
            if (index < 0)
                fail(request, Error::UnknownVehicle, argument);
            else
                request.vehicles.set(std::size_t(index));
        }
        if (positional.isEmpty())
            fail(request, Error::NoVehicle, {});
    } else {
        fail(request, Error::UnknownCommand, *command);
    }
    return request;
}

QString usageErrorText(const Request &request)
{
    using Error = Request::Error;
    const QString &argument = request.errorArgument;
    QString text;
    switch (request.error) {
    case Error::None:
        return {};
    case Error::NoCommand:
        text = noCommand();
        break;
    case Error::UnknownCommand:
        text = unknownCommand(argument);
        break;
    case Error::UnknownOption:
        text = unknownOption(argument);
        break;
    case Error::UnknownVehicle:
        text = unknownVehicle(argument, vehicleList());
        break;
    case Error::UnknownLanguage:
        text = unknownLanguage(argument);
        break;
    case Error::ValueMissing:
        text = valueMissing(argument);
        break;
    case Error::ExtraArgument:
        text = extraArgument(argument);
        break;
    case Error::NoVehicle:
        text = noVehicle();
        break;
    }
    return text + QLatin1Char('\n') + seeHelp() + QLatin1Char('\n');
}

Output run(const Request &request, const System &system)
{
    Output output;
    switch (request.command) {
    case Command::Help:
        output.out = cliUsage(vehicleList());
        return output;
    case Command::Version:
        output.out = QStringLiteral("Velmora " VELMORA_VERSION "\n");
        return output;
    case Command::Status:
    case Command::Add:
    case Command::Restore:
        break;
    }

    // The path box's text: the path given, else what the start puts there.
    QString text;
    Report report;
    if (request.path) {
        text = *request.path;
    } else {
        const StartPaths paths = system.start();
        text = paths.definitionsFile;
        if (!paths.gameFound) {
            report.file = QDir::toNativeSeparators(definitionsPath(text));
            report.message = cliNoGame();
            report.exitCode = Failed;
            report.gameRunning = system.gameRuns();
        }
    }
    if (!report.message) {
        switch (request.command) {
        case Command::Status:
            report = status(text, system);
            break;
        case Command::Add:
            report = add(text, request.vehicles, system);
            break;
        case Command::Restore:
            report = restore(text, system);
            break;
        case Command::Help:
        case Command::Version:
            break;
        }
    }
    output.exitCode = report.exitCode;

    if (request.json) {
        output.out = jsonOf(report);
        if (report.exitCode != Done && report.message)
            output.err = *report.message + QLatin1Char('\n');
        return output;
    }
    if (request.command == Command::Status && report.states) {
        output.out = statusText(report) + QLatin1Char('\n');
        return output;
    }
    const QString message = report.message.value_or(QString()) + QLatin1Char('\n');
    (report.exitCode == Done ? output.out : output.err) = message;
    return output;
}

} // namespace velmora::cli
