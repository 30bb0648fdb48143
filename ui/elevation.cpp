/*
 * Puts the failed Add's message and the offer of elevation into one critical question, and
 * launches the elevated copy only on a yes.
 */
#include "elevation.h"

#include "addmessages.h"
#include "find/windowsrights.h"
#include "messagebox.h"
#include "windowtexts.h"

namespace velmora {

bool offerElevation(QWidget *parent, const AddOutcome &outcome, Selection selected,
                    const QString &path)
{
    const QString question = messageFor(outcome) + QStringLiteral("\n\n") + elevationQuestion();
    if (!askQuestion(parent, question, title(), QMessageBox::Critical))
        return false;
    switch (startElevated(path, selected)) {
    case ElevatedLaunch::Started:
        return true;
    case ElevatedLaunch::Refused: // the player said no to Windows: stay
        break;
    case ElevatedLaunch::Failed:
        showMessage(parent, elevationFailed(), title(), QMessageBox::Critical);
        break;
    }
    // A refused or failed launch ends here, like a declined question: on false, addDone does not
    // close this window.
    return false;
}

} // namespace velmora
