program Strings;
var
  s, t: string;
  i, n: Integer;
  c: Char;
begin
  s := 'Hello, World';
  Writeln(IntToStr(Length(s)));
  Writeln(Copy(s, 1, 5) + '|' + Copy(s, 8, 100) + '|' + Copy(s, 0, 2) + '|' + Copy(s, 20, 2) + '|');
  Writeln(IntToStr(Pos('World', s)) + ' ' + IntToStr(Pos('x', s)) + ' ' + IntToStr(Pos('', s)));
  t := s;
  Delete(t, 6, 7);
  Writeln(t);
  Delete(t, 0, 3);
  Delete(t, 10, 3);
  Writeln(t);
  Insert(' there', t, 6);
  Writeln(t);
  Insert('>', t, 1);
  Insert('<', t, 100);
  Writeln(t);
  Writeln(UpperCase('MiXeD 123 abc') + ' ' + LowerCase('MiXeD 123 ABC'));
  Writeln('[' + Trim('  padded  ') + '][' + TrimLeft('  left') + '][' + TrimRight('right  ') + ']');
  Writeln('[' + Trim(#9#10' tabs '#13) + ']');
  c := s[1];
  Writeln(c + s[Length(s)] + Chr(Ord('A') + 2));
  s[1] := 'J';
  Writeln(s);
  n := 0;
  for i := 1 to Length(s) do
    if s[i] = 'o' then
      n := n + 1;
  Writeln('o count: ' + IntToStr(n));
  t := '';
  for i := 0 to 4 do
    t := t + Chr(Ord('a') + i);
  Writeln(t + ' ' + StringOfChar('-', 5) + ' ' + IntToHex(255, 4) + ' ' + IntToHex(48879, 1));
  Writeln('It''s quoted' + #65#66 + #$43);
  if 'abc' < 'abd' then Writeln('abc < abd');
  if 'Zeta' < 'alpha' then Writeln('upper before lower');
  if 'ab' < 'abc' then Writeln('prefix first');
  if 'x' = 'x' then Writeln('equal');
  Writeln(IntToStr(CompareStr('a', 'b')) + ' ' + IntToStr(CompareText('ABC', 'abc')));
  if SameText('Hello', 'HELLO') then Writeln('same text');
  Writeln(StringReplace('a-b-c', '-', '+', [rfReplaceAll]) + ' ' + StringReplace('a-b-c', '-', '+', []));
  Writeln(StringReplace('Foo foo FOO', 'foo', 'bar', [rfReplaceAll, rfIgnoreCase]));
  SetLength(s, 5);
  Writeln(s + '|' + IntToStr(Length(s)));
  SetLength(s, 0);
  Writeln('[' + s + ']' + IntToStr(Length(s)));
end.
