#ifndef ADMINISTRATORRIGHTS_H
#define ADMINISTRATORRIGHTS_H

// Whether this process may change the PC's addresses through netsh.
namespace AdministratorRights {

// Windows: only an elevated administrator may, and netsh does not always say
// so in a way the interpreter's exit status shows. Elsewhere the netsh
// stand-in carries its own rights and tells when it lacks them: true.
bool held();

} // namespace AdministratorRights

#endif // ADMINISTRATORRIGHTS_H
