program SetsEnums;
type
  TColor = (clRed, clGreen, clBlue, clYellow);
  TColors = set of TColor;
  TDigits = set of 0..9;
  TSmall = 1..5;
var
  a, b, c: TColors;
  col: TColor;
  d: TDigits;
  ch: Char;
  n: Integer;
  sm: TSmall;
  s: string;

function ColorName(C: TColor): string;
begin
  case C of
    clRed: Result := 'red';
    clGreen: Result := 'green';
    clBlue: Result := 'blue';
  else
    Result := 'other';
  end;
end;

function SetText(S: TColors): string;
var
  k: TColor;
begin
  Result := '[';
  for k := Low(TColor) to High(TColor) do
    if k in S then
      Result := Result + ColorName(k) + ' ';
  Result := Result + ']';
end;

begin
  a := [clRed, clBlue];
  b := [clBlue..clYellow];
  Writeln(SetText(a) + SetText(b));
  Writeln(SetText(a + b) + SetText(a * b) + SetText(a - b) + SetText(b - a));
  c := [];
  Include(c, clGreen);
  Include(c, clGreen);
  Writeln(SetText(c));
  Exclude(c, clGreen);
  Exclude(c, clRed);
  Writeln(SetText(c));
  if c = [] then Writeln('empty');
  if [clRed] <= a then Writeln('subset');
  if a >= [clRed, clBlue] then Writeln('superset');
  if not (clGreen in a) then Writeln('no green');
  if a <> b then Writeln('different');
  Writeln(IntToStr(Ord(clBlue)) + ' ' + IntToStr(Ord(High(TColor))) + ' ' + ColorName(Succ(clRed)) + ' ' + ColorName(Pred(clYellow)));
  col := clGreen;
  Inc(col);
  Writeln(ColorName(col));
  col := TColor(0);
  Writeln(ColorName(col));
  if clRed < clBlue then Writeln('ordered');
  d := [1, 3, 5..7];
  n := 0;
  for sm := Low(TSmall) to High(TSmall) do
    if sm in d then
      n := n + sm;
  Writeln(IntToStr(n));
  s := '';
  for ch := 'a' to 'z' do
    if ch in ['a', 'e', 'i', 'o', 'u'] then
      s := s + ch;
  Writeln(s);
  s := 'Hello World 42';
  n := 0;
  for sm := 1 to 5 do ;
  for n := 1 to Length(s) do
    if s[n] in ['0'..'9'] then
      Writeln('digit ' + s[n])
    else if s[n] in ['A'..'Z'] then
      Writeln('upper ' + s[n]);
  Writeln(IntToStr(Ord(Low(TSmall))) + IntToStr(High(TSmall)));
end.
