// The file organizer and the batch converter, both shown modally: the organizer made anew for each use, the
// converter the one the program made at start (made now when there is none).
#include "archive/ui/uBatchConverter.h"
#include "archive/ui/uOrganize.h"
#include "frame/ui/MAIN.h"

void TMainForm::actOrganizeFilesExecute()
{
    TOrganize organizer(Messages(), this);
    organizer.exec();
}

void TMainForm::actBatchConverterExecute()
{
    TBatchConverter* converter = BatchConverter();
    if (!converter)
        converter = new TBatchConverter(Messages(), this);
    converter->exec();
}
