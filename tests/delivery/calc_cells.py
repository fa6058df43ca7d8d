"""Column A of the first sheet of the LibreOffice Calc document that has the focus, over UNO.

    calc_cells.py PORT read    prints the cells from A1 to the last one used, one JSON string a line
    calc_cells.py PORT clear   empties the sheet and selects A1, for the next row of codes
    calc_cells.py PORT rows    prints each used row from A to the last used column, a JSON list
                               a line of [text, value, type] for each cell (type: EMPTY, VALUE,
                               TEXT, FORMULA; the value of a number or a date, as Calc holds it)

Calc listens with --accept=socket,host=127.0.0.1,port=PORT;urp; . Run with the system's Python,
which has the UNO bridge.
"""
import json
import sys

import uno


def document(port):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    ctx = resolver.resolve("uno:socket,host=127.0.0.1,port=%d;urp;StarOffice.ComponentContext" % port)
    desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    for doc in desktop.getComponents():
        if doc.supportsService("com.sun.star.sheet.SpreadsheetDocument"):
            return ctx, doc
    raise SystemExit("no spreadsheet open")


def main():
    port, what = int(sys.argv[1]), sys.argv[2]
    ctx, doc = document(port)
    sheet = doc.Sheets.getByIndex(0)
    if what == "clear":
        sheet.getCellRangeByName("A1:Z10000").clearContents(1023)
        # The cursor to A1 as the user would put it there: a cell selected through the API is a
        # marked range, inside which Enter does not move down.
        helper = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.DispatchHelper", ctx)
        to = uno.createUnoStruct("com.sun.star.beans.PropertyValue")
        to.Name, to.Value = "ToPoint", "$A$1"
        helper.executeDispatch(doc.CurrentController.Frame, ".uno:GoToCell", "", 0, (to,))
        return
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    last = cursor.RangeAddress.EndRow
    if what == "rows":
        for row in range(last + 1):
            cells = [sheet.getCellByPosition(col, row) for col in range(cursor.RangeAddress.EndColumn + 1)]
            print(json.dumps([[c.getString(), c.getValue(), c.Type.value] for c in cells]))
        return
    for row in range(last + 1):
        print(json.dumps(sheet.getCellByPosition(0, row).getString()))


if __name__ == "__main__":
    main()
