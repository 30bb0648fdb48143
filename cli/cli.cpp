/*
 * Turns the command line into a request, carries it out and delivers the result as text or as one
 * line of JSON, with an exit code. parseArguments() gathers the request and keeps the first error
 * in it; usageError() words that error, and it has to be asked before run(), which does not look
 * at it. run() settles the file's path and has status(), add() or restore() fill a Report, which
 * is rendered only afterwards. deliver() writes the Output last and may still change the exit code
 * if standard output fails.
 */
#include "cli.h"

#include "addmessages.h"
#include "clitexts.h"
#include "find/modloader.h"
#include "operations/definitionspath.h"
#include "platform.h"
#include "vehicletexts.h"
#include "windowtexts.h"
#include "write/safefile.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::cli {

namespace {

// The model's name, as the game's file spells it: its line's second field.
QString modelNameOf(const VehicleEntry &entry)
{
    // Fields count from 0, so "160, boat, boat" gives "boat", without the blank after the comma.
    const QString line = QString::fromLatin1(entry.replacementLine);
    return line.section(QLatin1Char(','), 1, 1).trimmed();
}

QString vehicleList()
{
    return vehicleNames().join(QStringLiteral(", "));
}

// Later calls change nothing, so the parsing can go on after a mistake and still collect the rest
// of the request, such as whether JSON is wanted.
void fail(Request &request, Request::Error error, const QString &argument)
{
    if (request.error != Request::Error::None)
        return; // the first error is the one told
    request.error = error;
    request.errorArgument = argument;
}

// The options that take no value, each setting its field of the request:
// a new one is a line here and its field in Request.
struct Switch {
    const char *name;
    // A pointer to the member, through which parseArguments() sets the field of whichever request
    // it is filling.
    bool Request::*field;
};
constexpr Switch switches[] = {
    {"json", &Request::json},
    {"trust-copy", &Request::trustCopy},
};

// Qt's parser tells what went wrong only in its own words: the argument it
// stopped at is found again here, as it was typed.
std::pair<Request::Error, QString>
parseError(const QStringList &unknown, const QStringList &arguments, const QStringList &withValue)
{
    // Walks the arguments in the parser's manner, so that a value is not taken for an option: in
    // "--path --x" the second word is the path.
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const QString &argument = arguments.at(at);
        // What follows a bare -- is positional, so the search for a faulty option ends here.
        if (argument == QLatin1String("--"))
            break;
        // Words without a leading dash, and a single dash alone, are positional.
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
            continue;
        // Drops one or two dashes and what follows the equals sign: "--lang=ru" gives "lang".
        const QString name =
            argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1).section('=', 0, 0);
        const bool valueJoined = argument.contains(QLatin1Char('='));
        // A value joined to an option that takes none counts as unknown too: "--json=1" is
        // reported whole, although json itself is known.
        if (unknown.contains(name) || (valueJoined && !withValue.contains(name)))
            return {Request::Error::UnknownOption, argument};
        if (withValue.contains(name) && !valueJoined)
            ++at; // its value, whatever it looks like
    }
    // Else only the last one can have lacked its value.
    return {Request::Error::ValueMissing, arguments.isEmpty() ? QString() : arguments.last()};
}

// A vehicle's state, named from its line in the file.
const char *stateName(LineState state)
{
    // These words go into the JSON and scripts compare them, so they stay the same in every
    // language. With no default, the compiler can warn when a new state is left out.
    switch (state) {
    case LineState::InTraffic:
        return "in-traffic";
    case LineState::Missing:
        return "missing";
    case LineState::Unusable:
        return "unusable";
    case LineState::OtherGame:
        return "other-game";
    case LineState::Stock:
    case LineState::Modded:
        break;
    }
    return "can-add";
}

QString stateLine(LineState state, const QString &vehicle)
{
    // Groups the states as stateName() does, Stock and Modded together; the two have to change
    // together or the text and the JSON would disagree.
    switch (state) {
    case LineState::InTraffic:
        return inTrafficLine(vehicle);
    case LineState::Missing:
        return noLineLine(vehicle);
    case LineState::Unusable:
        return cannotPatchLine(vehicle);
    case LineState::OtherGame:
        return otherGameLine(vehicle);
    case LineState::Stock:
    case LineState::Modded:
        break;
    }
    return canAddLine(vehicle);
}

// What every command reports: the file, as the window's boxes show it.
struct Report {
    QString file;
    std::optional<std::array<LineState, VehicleCount>> states; // none: no readable file
    // None where there is nothing to say, as after a successful status. run() also takes a message
    // set early as the sign that the command must not be carried out.
    std::optional<QString> message;
    QStringList modLoader;
    bool modLoaderUnsure = false; // they only may decide the lines
    QString pathHint;             // why it is this file, as the window's path box says
    bool gameRunning = false;
    int exitCode = Done;
    // Not shown in either form: deliver() needs it to choose the exit code when the output cannot
    // be written.
    bool fileChanged = false;
};

// One object on one line, as a script's JSON reader takes it.
QString jsonLine(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) +
           QLatin1Char('\n');
}

QString jsonOf(const Report &report)
{
    // Stays an empty array when no file could be read, so the key is there in either case.
    QJsonArray vehicles;
    if (report.states) {
        for (const VehicleEntry &entry : vehicleTable()) {
            // The states are looked up by the entry's own index, not by its position in this loop.
            const LineState state = report.states->at(std::size_t(entry.index));
            vehicles.append(QJsonObject{
                {QStringLiteral("name"), modelNameOf(entry)},
                {QStringLiteral("label"), vehicleName(entry)},
                {QStringLiteral("state"), QLatin1String(stateName(state))},
            });
        }
    }
    // The message is null rather than left out when there is none, so a reader finds the same keys
    // in every report.
    return jsonLine(QJsonObject{
        {QStringLiteral("file"), report.file},
        {QStringLiteral("vehicles"), vehicles},
        {QStringLiteral("message"), report.message ? QJsonValue(*report.message) : QJsonValue()},
        {QStringLiteral("modLoader"), QJsonArray::fromStringList(report.modLoader)},
        {QStringLiteral("gameRunning"), report.gameRunning},
        {QStringLiteral("exitCode"), report.exitCode},
    });
}

// The file as a report names it: where the look found none, the path it
// looked at, whole.
QString shownFile(const Look &look, const QString &text)
{
    // Without a file found, the path is made absolute, against the current folder if it was
    // relative. For the Definitive Edition it is worked out from the text given, otherwise it is
    // the path the look tried.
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
    // Two results can both call for attention: a success whose write did not fully succeed still
    // gives FileChanged, and so does a failure that left the file other than unchanged. Only a
    // failure with the file untouched gives Failed.
    if (succeeded)
        return write.succeeded() ? Done : FileChanged;
    return write.file == FileAfter::Unchanged ? Failed : FileChanged;
}

// Whether the game runs is told in JSON; the text tells it only after a
// change, and the look for it walks through every process: made only there.
Report status(const QString &text, const System &system, bool json)
{
    // One look supplies the file, the states and the hints, so they describe the same moment.
    const Look look = lookAt(text, system.environment);
    Report report;
    report.file = shownFile(look, text);
    report.states = look.states;
    // The && spares the walk through the processes when JSON is not wanted.
    report.gameRunning = json && system.gameRuns();
    if (look.modLoaderFile)
        report.pathHint = modLoaderBoxHint();
    else if (look.modLoaderNotRunning)
        report.pathHint = modLoaderNotRunningHint();
    // Without states there are no lines to judge, so the report ends here with a message. A
    // missing file the look can name gets its own text; otherwise the general message for the
    // status is used.
    if (!look.states) {
        const auto status = look.definitiveEdition ? AddOutcome::Status::DefinitiveEdition
                                                   : AddOutcome::Status::FileNotFound;
        report.message =
            look.missing.isEmpty()
                ? messageFor(AddOutcome{status})
                : cliMissingFile(QDir::toNativeSeparators(look.missing), look.unvouched);
        report.exitCode = Failed;
        return report;
    }
    // status names no vehicles, so Mod Loader's files are looked up for all of them.
    Selection all;
    all.set();
    // The setup the look has already read is used again; only without one is it read here from the
    // game's folder.
    const ModLoaderFiles modLoader = modLoaderFilesFor(
        look.file,
        look.modLoaderSetup ? *look.modLoaderSetup : modLoaderSetupIn(gameFolderOf(look.file)),
        look.classes, all);
    report.modLoader = nativePaths(modLoader.files);
    report.modLoaderUnsure = modLoader.unsure;
    return report;
}

QString statusText(const Report &report)
{
    // The hint and the Mod Loader line appear only when there is something to tell, so an ordinary
    // file gives its own line and one for each vehicle.
    QStringList lines{statusFileLine(report.file)};
    if (!report.pathHint.isEmpty())
        lines << report.pathHint;
    if (report.states) {
        for (const VehicleEntry &entry : vehicleTable())
            lines << stateLine(report.states->at(std::size_t(entry.index)), vehicleName(entry));
    }
    if (!report.modLoader.isEmpty())
        lines << statusModLoaderLine(report.modLoader.join(QStringLiteral(", ")),
                                     report.modLoaderUnsure);
    return lines.join(QLatin1Char('\n'));
}

// The file and its states after the Add are told only in JSON: the look
// after the write is made only there.
Report add(const QString &text, Selection selected, const System &system, bool json)
{
    // The check for the game is handed over uncalled; its answer comes back in done.gameRuns.
    const AddDone done = addAt(text, selected, system.environment, system.gameRuns);
    const AddOutcome &outcome = done.outcome;
    Report report;
    report.message = addReport(done, done.vehicles, ReportForm::CommandLine);
    // After an Add that added something, the answer addAt() brought back is used, so the processes
    // are not walked again. In the other cases the game is looked for only for JSON.
    report.gameRunning = outcome.succeeded() && done.vehicles.added.any()
                             ? done.gameRuns
                             : json && system.gameRuns();
    report.exitCode = exitCodeOf(outcome.succeeded(), outcome.write);
    // A success wrote the file unless every vehicle asked for drove already.
    bool wrote = false;
    // The states here are those the Add found. With vehicles 0 and 2 asked for, 0 in traffic and 2
    // stock, wrote becomes true; with both in traffic it stays false.
    for (const VehicleEntry &entry : vehicleTable())
        wrote = wrote || (selected.test(std::size_t(entry.index)) &&
                          outcome.states.at(std::size_t(entry.index)) != LineState::InTraffic);
    // A failure that left the file changed counts through its exit code, a success only if it had
    // something to write.
    report.fileChanged = report.exitCode == FileChanged || (outcome.succeeded() && wrote);
    report.modLoader = nativePaths(outcome.modLoader.files);
    if (json) {
        // A second look, because the outcome's states describe the file before the write. It is
        // given the setup the Add brought back.
        const Look after = lookAt(text, system.environment, done.setup);
        report.file = shownFile(after, text);
        report.states = after.states;
    }
    return report;
}

Report restore(const QString &text, const System &system, bool trustCopy, bool json)
{
    // Unless trustCopy is set, a copy that is not vouched for ends in CopyUnvouched, and the
    // message then gains a line naming that copy.
    const RestoreDone done = restoreAt(text, system.environment, system.gameRuns, trustCopy);
    const RestoreOutcome &outcome = done.outcome;
    Report report;
    // Always sets the message, which is what lets the lines below append to it without a check.
    report.message = restoreReport(done);
    // The window asks; a script is told how to say yes.
    if (outcome.status == RestoreOutcome::Status::CopyUnvouched)
        *report.message += QLatin1Char('\n') +
                           cliTrustCopyLine(QDir::toNativeSeparators(backupPathOf(outcome.file)));
    report.gameRunning = outcome.status == RestoreOutcome::Status::Restored
                             ? done.gameRuns
                             : json && system.gameRuns();
    report.exitCode = exitCodeOf(outcome.succeeded(), outcome.write);
    // BroughtBack changes the file as Restored does, though only Restored takes the game's state
    // from done above.
    report.fileChanged = report.exitCode == FileChanged ||
                         outcome.status == RestoreOutcome::Status::Restored ||
                         outcome.status == RestoreOutcome::Status::BroughtBack;
    report.modLoader = nativePaths(outcome.modLoader.files);
    // restoreAt() brings its own look back, so the file and states are filled in without another
    // one, with or without JSON.
    report.file = shownFile(done.look, text);
    report.states = done.look.states;
    return report;
}

} // namespace

// Keeps the table's order, on which parseArguments() relies when it turns a name's position into a
// vehicle's number.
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
    QCommandLineParser parser;
    // No option is a bundle of letters: -json is --json.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringLiteral("version"));
    const QCommandLineOption languageOption(QStringLiteral("lang"), {}, QStringLiteral("code"));
    const QCommandLineOption pathOption(QStringLiteral("path"), {}, QStringLiteral("path"));
    parser.addOptions({helpOption, versionOption, languageOption, pathOption});
    for (const Switch &option : switches)
        parser.addOption(QCommandLineOption(QLatin1String(option.name)));

    Request request;
    // parse() only returns false on a mistake, where process() would print its own text and end
    // the program. It skips the first element as the program's name, so one is put in front. What
    // it did recognise can still be read, so a mistyped option beside --json is answered in JSON.
    if (!parser.parse(QStringList{QStringLiteral("velmora-cli")} + arguments)) {
        const auto [error, argument] =
            parseError(parser.unknownOptionNames(), arguments,
                       {languageOption.names().first(), pathOption.names().first()});
        fail(request, error, argument);
    }
    for (const Switch &option : switches)
        request.*option.field = parser.isSet(QLatin1String(option.name));
    // Of several known codes the last one counts; an unknown one is an error even beside a known
    // one.
    for (const QString &code : parser.values(languageOption)) {
        if (const std::optional<Language> language = languageFromCode(code))
            request.language = language;
        else
            fail(request, Error::UnknownLanguage, code);
    }
    const QStringList paths = parser.values(pathOption);
    // The first --path is kept and a second is reported as one argument too many.
    if (!paths.isEmpty())
        request.path = paths.first();
    if (paths.size() > 1)
        fail(request, Error::ExtraArgument, paths.at(1));
    const bool help = parser.isSet(helpOption);
    const bool version = parser.isSet(versionOption);
    // The first positional word is the command; what remains in the list belongs to it.
    QStringList positional = parser.positionalArguments();
    const std::optional<QString> command =
        positional.isEmpty() ? std::nullopt : std::optional<QString>(positional.takeFirst());

    if (help || version) {
        // Asked for by name, they need no command; the language's error stays.
        request.command = help ? Command::Help : Command::Version;
        // Help is given even beside a mistyped option, but an unknown language or a lacking value
        // is still reported.
        if (request.error != Error::UnknownLanguage && request.error != Error::ValueMissing)
            request.error = Error::None;
        return request;
    }
    if (!command) {
        fail(request, Error::NoCommand, {});
        return request;
    }
    // Both take one path, by --path or as a plain word, not both: in "status a b" the b is too
    // many, and with --path given the a is as well.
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
                // The words after "all" are still checked, so "all boatt" is an error.
                request.vehicles.set();
                continue;
            }
            // The position found becomes the bit in the selection, so the table's order must agree
            // with each entry's index. Only the argument is put in lower case: "BOAT" finds
            // "boat", while a name spelled with capitals in the table would not be found.
            const qsizetype index = names.indexOf(argument.toLower());
            if (index < 0)
                fail(request, Error::UnknownVehicle, argument);
            else
                request.vehicles.set(std::size_t(index));
        }
        // Each plain word after "add" is a vehicle, so the path can come only by --path; a lone
        // "add" is an error, not a request for all.
        if (positional.isEmpty())
            fail(request, Error::NoVehicle, {});
    } else {
        fail(request, Error::UnknownCommand, *command);
    }
    return request;
}

Output usageError(const Request &request)
{
    using Error = Request::Error;
    const QString &argument = request.errorArgument;
    QString text;
    switch (request.error) {
    case Error::None:
        // An empty Output when there was no mistake.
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
    Output output;
    output.exitCode = UsageError;
    output.err = text + QLatin1Char('\n') + seeHelp() + QLatin1Char('\n');
    // Scripts get the same text on standard output as JSON, beside the one on standard error. Only
    // the message and the exit code are in it, as no file was looked at.
    if (request.json) {
        output.out = jsonLine(QJsonObject{{QStringLiteral("message"), text},
                                          {QStringLiteral("exitCode"), UsageError}});
    }
    return output;
}

Output run(const Request &request, const System &system)
{
    Output output;
    switch (request.command) {
    case Command::Help:
        // Help and version are answered before the game or a file is looked for, so they work
        // without either.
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
    // A path that could not be decoded is shown but not handed on to a command, since the text may
    // not name the file that was meant.
    if (request.path && request.undecodablePath) {
        report.file = QDir::toNativeSeparators(*request.path);
        report.message = cliUndecodablePath(report.file);
        report.exitCode = Failed;
        report.gameRunning = request.json && system.gameRuns();
    } else if (request.path) {
        text = *request.path;
    } else {
        // The search for a game is made only when no path was given.
        const StartPaths paths = system.start();
        text = paths.definitionsFile;
        if (!paths.gameFound) {
            report.file = QDir::toNativeSeparators(definitionsPath(text));
            report.message = cliNoGame();
            report.exitCode = Failed;
            report.gameRunning = request.json && system.gameRuns();
        }
    }
    // An early message means there is no file to work on; otherwise the command's report replaces
    // the empty one.
    if (!report.message) {
        switch (request.command) {
        case Command::Status:
            report = status(text, system, request.json);
            break;
        case Command::Add:
            report = add(text, request.vehicles, system, request.json);
            break;
        case Command::Restore:
            report = restore(text, system, request.trustCopy, request.json);
            break;
        case Command::Help:
        case Command::Version:
            break;
        }
    }
    output.exitCode = report.exitCode;
    output.fileChanged = report.fileChanged;

    if (request.json) {
        output.out = jsonOf(report);
        // A failure is told on both streams in JSON mode: within the object, and as plain text on
        // standard error.
        if (report.exitCode != Done && report.message)
            output.err = *report.message + QLatin1Char('\n');
        return output;
    }
    // A status that could read the file has states to list; one that could not falls through to
    // its message, as add and restore do.
    if (request.command == Command::Status && report.states) {
        output.out = statusText(report) + QLatin1Char('\n');
        return output;
    }
    // One message goes to one stream, chosen by the exit code on the next line: to standard output
    // when all is done, otherwise to standard error.
    const QString message = report.message.value_or(QString()) + QLatin1Char('\n');
    (report.exitCode == Done ? output.out : output.err) = message;
    return output;
}

int deliver(const Output &output)
{
    int exitCode = output.exitCode;
    QString err = output.err;
    // Standard output goes first, so that its failure can still be told on standard error.
    const WriteResult written = writeText(Stream::Out, output.out);
    if (!written.succeeded()) {
        err += outputFailed(reasonFor(written)) + QLatin1Char('\n');
        // Replaces the earlier code, even Done: an Add that wrote the file but could not print its
        // message ends with FileChanged, so a script learns that the file is no longer as it was.
        exitCode = output.fileChanged ? FileChanged : Failed;
    }
    // Nowhere left to tell a failure of stderr itself.
    if (!err.isEmpty())
        writeText(Stream::Err, err);
    return exitCode;
}

} // namespace velmora::cli
