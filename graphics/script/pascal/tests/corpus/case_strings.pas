program CaseStrings;
// fpc: -Mobjfpc
var
  i: Integer;
  words: array[0..5] of string = ('open', 'close', 'exit', 'OPEN', '', 'other');

function Command(const C: string): Integer;
begin
  case C of
    'open': Result := 1;
    'close', 'exit': Result := 2;
    '': Result := 3;
  else
    Result := 0;
  end;
end;

function Grade(const S: string): string;
begin
  case S of
    'a'..'c': Result := 'early';
    'd'..'m': Result := 'middle';
  else
    Result := 'late';
  end;
end;

function Kind(C: Char): string;
begin
  case C of
    '0'..'9': Result := 'digit';
    'a'..'z', 'A'..'Z': Result := 'letter';
    ' ': Result := 'blank';
  else
    Result := 'symbol';
  end;
end;

begin
  for i := Low(words) to High(words) do
    Writeln(words[i] + '=' + IntToStr(Command(words[i])));
  Writeln(Grade('apple') + ' ' + Grade('c') + ' ' + Grade('cz') + ' ' + Grade('kiwi') + ' ' + Grade('zebra'));
  Writeln(Kind('7') + ' ' + Kind('q') + ' ' + Kind('Q') + ' ' + Kind(' ') + ' ' + Kind('#'));
end.
