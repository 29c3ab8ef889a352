/*
 * Picks the logo for an account, using the bundled image when the account's address is missing or
 * cannot be fetched.
 */
#include "shell/app_pictures.h"

#include "views/network_images.h"

namespace tarnovelle {

QUrl builtInLogo()
{
    return QUrl(QStringLiteral("qrc:/Tarnovelle/Shell/assets/images/logo.png"));
}

QUrl accountLogo(const Account &account)
{
    if (account.logo && isFetchableImageAddress(*account.logo))
        return QUrl(*account.logo);
    return builtInLogo();
}

} // namespace tarnovelle
